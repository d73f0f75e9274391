// What the plugin's facade adds to a game's frame. A tick of a world whose facade was stopped (its tick
// dispatch was bound to the facade) against a tick of a world that never had one, game by game in alternation
// (target 1.05). An idle pump (the world's tick dispatch reaching the facade, a master-server connection and
// a room-server channel connected, nothing due) against NolvaClient::Poll called directly on the same client,
// timed in alternating batches (target 1.1). Prints the medians of the repetitions and the ratios.
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"

#include "client/ingame/network/NolvaClient.h"
#include "devserver/DevServer.h"
#include "nolva/platform/engine/HeadlessGame.h"

#include "RunCounters.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using L = UNolvaBlueprintFunctionLibrary;
using nolva::platform::engine::FHeadlessGame;

constexpr int kRepetitions = 15;
constexpr float kDeltaSeconds = 1.0f / 60.0f;
constexpr double kTickTarget = 1.05;
constexpr double kPumpTarget = 1.1;
const char* const kApplicationId = "plugin-bench-app";

// A project folder of its own (the game reads its Config there), removed at the end.
class FProjectFolder
{
public:
    FProjectFolder()
    {
        std::string Pattern = (std::filesystem::temp_directory_path() / "nolva-bench-XXXXXX").string();
        Path = ::mkdtemp(Pattern.data()) != nullptr ? Pattern : std::string();
        std::filesystem::create_directories(Path + "/Config");
    }
    ~FProjectFolder()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(Path, Ignored);
    }
    FProjectFolder(const FProjectFolder&) = delete;
    FProjectFolder& operator=(const FProjectFolder&) = delete;
    FString Dir() const { return FString(Path.c_str()); }

private:
    std::string Path;
};

// Ticks of a new game's world, timed: the world of a stopped facade, or one that never had a facade.
double TimedTicks(bool StoppedFacade, int Ticks, bool& Stopped)
{
    FProjectFolder Project;
    FHeadlessGame Game(Project.Dir());
    UWorld* World = Game.StartWorld();
    if (StoppedFacade)
    {
        L::InitializeNolvaNetwork(World, FString(kApplicationId));
        L::StopNolvaNetwork(World);
        Stopped = Stopped && GetNetworkFacadeInstance() == nullptr;
    }
    Game.Tick(kDeltaSeconds);
    const auto Start = std::chrono::steady_clock::now();
    for (int Tick = 0; Tick < Ticks; ++Tick)
        Game.Tick(kDeltaSeconds);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start).count();
}

// One game runs at a time, so the two worlds alternate game by game inside each repetition, the stopped
// one first every other round, so that the load of a shared machine falls on both alike.
void TickWorlds(benchmark::State& State)
{
    constexpr int kRounds = 8;
    constexpr int kTicks = 50'000;
    double OursNs = 0;
    double BaselineNs = 0;
    bool Stopped = true;
    for (auto _ : State)
    {
        for (int Round = 0; Round < kRounds; ++Round)
        {
            const bool OursFirst = Round % 2 == 0;
            const double First = TimedTicks(OursFirst, kTicks, Stopped);
            const double Second = TimedTicks(!OursFirst, kTicks, Stopped);
            OursNs += OursFirst ? First : Second;
            BaselineNs += OursFirst ? Second : First;
        }
    }
    if (!Stopped)
        State.SkipWithError("the facade did not stop");
    const double Runs = static_cast<double>(State.iterations()) * kRounds * kTicks;
    State.counters["ours_ns"] = OursNs / Runs;
    State.counters["baseline_ns"] = BaselineNs / Runs;
    State.counters["ratio"] = BaselineNs > 0 ? OursNs / BaselineNs : 0;
}

// One game, one development server and the facade connected to both of its servers, for the pump case.
struct FConnectedGame
{
    FConnectedGame()
    {
        devserver::DevServerConfig Config;
        Config.m_applicationIds = {kApplicationId};
        Server = devserver::DevServer::Create(std::move(Config));
        Game = std::make_unique<FHeadlessGame>(Project.Dir());
        World = Game->StartWorld();
        L::InitializeNolvaNetwork(World, FString(kApplicationId));
    }
    ~FConnectedGame()
    {
        Game.reset();
        Server->Stop();
    }
    bool Connect()
    {
        if (!Server->Start() || GetNetworkFacadeInstance() == nullptr)
            return false;
        L::ConnectToMasterServer(World, FString(u"127.0.0.1"), Server->GetMasterPort(), {}, {});
        L::ConnectToRoomServer(World, FString(u"127.0.0.1"), Server->GetRoomTcpPort(), FString(u"TCP"), 1, {},
                               {});
        for (int Frame = 0; Frame < 100'000; ++Frame)
        {
            if (L::IsMasterServerConnected(World) && L::IsRoomServerConnected(World, 1))
                break;
            Game->Tick(kDeltaSeconds);
            Server->Process();
        }
        // Let whatever the connects left in flight settle.
        for (int Frame = 0; Frame < 100; ++Frame)
        {
            Game->Tick(kDeltaSeconds);
            Server->Process();
        }
        return L::IsMasterServerConnected(World) && L::IsRoomServerConnected(World, 1);
    }

    FProjectFolder Project;
    std::shared_ptr<devserver::DevServer> Server;
    std::unique_ptr<FHeadlessGame> Game;
    UWorld* World = nullptr;
};

constexpr int kBatch = 64;
using Clock = std::chrono::steady_clock;

template <class F>
double BatchNs(const F& Run)
{
    const auto Start = Clock::now();
    for (int I = 0; I < kBatch; ++I)
        Run();
    return std::chrono::duration<double, std::nano>(Clock::now() - Start).count();
}

// Ours and the baseline in alternating batches, ours first every other time, so that the load of a shared
// machine falls on both alike; the ratio of their summed times is the case's counter.
template <class Ours, class Baseline>
void Alternate(benchmark::State& State, const Ours& RunOurs, const Baseline& RunBaseline)
{
    double OursNs = 0;
    double BaselineNs = 0;
    bool OursFirst = true;
    for (auto _ : State)
    {
        const double First = OursFirst ? BatchNs(RunOurs) : BatchNs(RunBaseline);
        const double Second = OursFirst ? BatchNs(RunBaseline) : BatchNs(RunOurs);
        OursNs += OursFirst ? First : Second;
        BaselineNs += OursFirst ? Second : First;
        OursFirst = !OursFirst;
    }
    const double Runs = static_cast<double>(State.iterations()) * kBatch;
    State.counters["ours_ns"] = OursNs / Runs;
    State.counters["baseline_ns"] = BaselineNs / Runs;
    State.counters["ratio"] = BaselineNs > 0 ? OursNs / BaselineNs : 0;
}

void IdlePump(benchmark::State& State)
{
    FConnectedGame Connected;
    if (!Connected.Connect())
    {
        State.SkipWithError("the facade did not connect");
        return;
    }
    UWorld* World = Connected.World;
    const auto Client = GetNetworkFacadeInstance()->GetClient();
    Alternate(
        State, [World] { World->OnTickDispatch().Broadcast(kDeltaSeconds); }, [&Client] { Client->Poll(); });
}

class RatioReporter : public MedianReporter
{
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n%-52s %10s %10s %7s %7s\n", "case (ns, median of repetitions)", "ours", "baseline",
                    "ratio", "target");
        Row("tick: stopped facade / world without binding", m_counters.Get("tick/stopped-facade", "ours_ns"),
            m_counters.Get("tick/stopped-facade", "baseline_ns"), kTickTarget,
            m_counters.Get("tick/stopped-facade", "ratio"));
        Row("idle pump / NolvaClient::Poll", m_counters.Get("pump/idle-connected", "ours_ns"),
            m_counters.Get("pump/idle-connected", "baseline_ns"), kPumpTarget,
            m_counters.Get("pump/idle-connected", "ratio"));
        std::fflush(stdout);
    }

private:
    static void Row(const char* Name, double Ours, double Baseline, double Target, double Ratio = -1)
    {
        if (Ratio < 0)
            Ratio = Baseline > 0 ? Ours / Baseline : 0;
        std::printf("%-52s %10.1f %10.1f %7.3f %7.2f%s\n", Name, Ours, Baseline, Ratio, Target,
                    Ratio > Target ? "  (over target)" : "");
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    benchmark::RegisterBenchmark("tick/stopped-facade", TickWorlds)
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->UseRealTime();
    benchmark::RegisterBenchmark("pump/idle-connected", IdlePump)->Repetitions(kRepetitions);
    RatioReporter Reporter;
    return RunRegistered(argc, argv, Reporter);
}
