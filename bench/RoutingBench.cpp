// Routing cost on a room-server connection: a relay notification handed to the room routing listener,
// which finds the room's registered listener (1 and 100 rooms registered) and forwards it, beside the
// same notification handed straight to that room client's listener. Each room client has one relay
// handler, as a room context with its RPC manager has. Target: routed within 1.3x of straight.
#include "client/ingame/network/RoutingRoomNotificationListener.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/room/message/RoomRelayNotification.h"
#include "net/logging/LogManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using client::ingame::network::RoutingRoomNotificationListener;
using client::match::CustomizableMatchRoomClient;
using client::room::message::RoomRelayNotification;

struct Rooms
{
    explicit Rooms(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto client = std::make_shared<CustomizableMatchRoomClient>();
            client->AddRoomRelayNotificationHandler([this](auto) { ++relays; });
            routing.Register(1000 + i, client->GetNotificationListener());
            clients.push_back(std::move(client));
        }
        notification->m_roomId = 1000 + count / 2;
    }

    std::vector<std::shared_ptr<CustomizableMatchRoomClient>> clients;
    RoutingRoomNotificationListener routing;
    std::shared_ptr<RoomRelayNotification> notification = std::make_shared<RoomRelayNotification>();
    std::int64_t relays = 0;
};

void Straight(benchmark::State& state)
{
    Rooms rooms(static_cast<int>(state.range(0)));
    const auto listener = rooms.clients[rooms.clients.size() / 2]->GetNotificationListener();
    for (auto _ : state)
    {
        listener->OnRoomRelayNotification(nullptr, rooms.notification);
    }
    if (rooms.relays != static_cast<std::int64_t>(state.iterations()))
    {
        state.SkipWithError("a relay was lost");
    }
}

void Routed(benchmark::State& state)
{
    Rooms rooms(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        rooms.routing.OnRoomRelayNotification(nullptr, rooms.notification);
    }
    if (rooms.relays != static_cast<std::int64_t>(state.iterations()))
    {
        state.SkipWithError("a relay was lost");
    }
}

// Prints routed / straight per room count after the runs.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
            {
                continue;
            }
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            double& cell = m_times[std::stoi(name.substr(slash + 1))][name.substr(0, slash)];
            const double time = run.GetAdjustedRealTime();
            cell = cell == 0 ? time : std::min(cell, time);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%8s %12s %12s %8s %7s\n", "rooms", "straight ns", "routed ns", "ratio", "target");
        for (auto& [rooms, times] : m_times)
        {
            const double ratio = times["Straight"] > 0 ? times["Routed"] / times["Straight"] : 0;
            std::printf("%8d %12.1f %12.1f %8.2f %7.1f%s\n", rooms, times["Straight"], times["Routed"], ratio, 1.3,
                        ratio > 1.3 ? "  (over target)" : "");
        }
        std::fflush(stdout);
    }

private:
    std::map<int, std::map<std::string, double>> m_times;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    nolva::client::match::RegisterMatchClasses();
    benchmark::RegisterBenchmark("Straight", Straight)->Arg(1)->Arg(100);
    benchmark::RegisterBenchmark("Routed", Routed)->Arg(1)->Arg(100);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
