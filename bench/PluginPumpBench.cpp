// What the plugin's facade adds to a game's frame. A tick of a world whose facade was stopped (its tick
// dispatch still bound to the stopped facade) against a tick of a world that never had one: each repetition
// makes its own game, and the repetitions of the two run interleaved at random, since one game runs at a time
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

void TickWorld(benchmark::State& State, bool StoppedFacade)
{
    FProjectFolder Project;
    FHeadlessGame Game(Project.Dir());
    UWorld* World = Game.StartWorld();
    if (StoppedFacade)
    {
        L::InitializeNolvaNetwork(World, FString(kApplicationId));
        L::StopNolvaNetwork(World);
        if (GetNetworkFacadeInstance() != nullptr)
            State.SkipWithError("the facade did not stop");
    }
    for (auto _ : State)
        Game.Tick(kDeltaSeconds);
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
        const double Stopped = m_counters.RealTime("tick/stopped-facade");
        const double Unbound = m_counters.RealTime("tick/no-binding");
        Row("tick: stopped facade / world without binding", Stopped, Unbound, kTickTarget);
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
    // One game runs at a time, so the two tick cases cannot alternate inside one run: their repetitions
    // interleave instead, unless the command line says otherwise.
    std::vector<char*> Arguments(argv, argv + argc);
    std::string Interleave = "--benchmark_enable_random_interleaving=true";
    Arguments.insert(Arguments.begin() + 1, Interleave.data());
    int Count = static_cast<int>(Arguments.size());
    benchmark::RegisterBenchmark("tick/stopped-facade", TickWorld, true)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("tick/no-binding", TickWorld, false)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("pump/idle-connected", IdlePump)->Repetitions(kRepetitions);
    RatioReporter Reporter;
    return RunRegistered(Count, Arguments.data(), Reporter);
}
