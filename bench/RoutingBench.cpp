// Routing cost on a room-server connection: a relay notification handed to the room routing listener,
// which finds the room's registered listener (1 and 100 rooms registered) and forwards it, beside the
// same notification handed straight to that room client's listener. Each room client has one relay
// handler, as a room context with its RPC manager has. Target: routed within 1.3x of straight. With 100
// rooms, a second pair of cases sends each notification to the next room in turn (no run of one room).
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
        for (int i = 0; i < count; ++i)
        {
            inTurn.push_back(std::make_shared<RoomRelayNotification>());
            inTurn.back()->m_roomId = 1000 + i;
            listeners.push_back(clients[static_cast<std::size_t>(i)]->GetNotificationListener());
        }
    }

    std::vector<std::shared_ptr<CustomizableMatchRoomClient>> clients;
    RoutingRoomNotificationListener routing;
    std::shared_ptr<RoomRelayNotification> notification = std::make_shared<RoomRelayNotification>();
    // One notification per room and the rooms' listeners, for the cases that visit each room in turn.
    std::vector<std::shared_ptr<RoomRelayNotification>> inTurn;
    std::vector<std::shared_ptr<client::room::RoomNotificationListener>> listeners;
    std::int64_t relays = 0;
};

void CheckRelays(benchmark::State& state, const Rooms& rooms)
{
    if (rooms.relays != static_cast<std::int64_t>(state.iterations()))
    {
        state.SkipWithError("a relay was lost");
    }
}

void Straight(benchmark::State& state)
{
    Rooms rooms(static_cast<int>(state.range(0)));
    const auto listener = rooms.clients[rooms.clients.size() / 2]->GetNotificationListener();
    for (auto _ : state)
    {
        listener->OnRoomRelayNotification(nullptr, rooms.notification);
    }
    CheckRelays(state, rooms);
}

void Routed(benchmark::State& state)
{
    Rooms rooms(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        rooms.routing.OnRoomRelayNotification(nullptr, rooms.notification);
    }
    CheckRelays(state, rooms);
}

// Each notification to the next room, so that no two in a row name the same room.
void StraightInTurn(benchmark::State& state)
{
    Rooms rooms(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
    {
        rooms.listeners[next]->OnRoomRelayNotification(nullptr, rooms.inTurn[next]);
        next = next + 1 == rooms.inTurn.size() ? 0 : next + 1;
    }
    CheckRelays(state, rooms);
}

void RoutedInTurn(benchmark::State& state)
{
    Rooms rooms(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
    {
        rooms.routing.OnRoomRelayNotification(nullptr, rooms.inTurn[next]);
        next = next + 1 == rooms.inTurn.size() ? 0 : next + 1;
    }
    CheckRelays(state, rooms);
}

// Prints routed / straight per room count after the runs (medians where repeated).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // Single runs, or with repetitions their median.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median) ||
                (run.run_type == Run::RT_Iteration && run.repetitions > 1))
            {
                continue;
            }
            std::string name = run.run_name.function_name;
            std::string rooms = run.run_name.args;
            if (name.ends_with("InTurn"))
            {
                name.resize(name.size() - 6);
                rooms += " in turn";
            }
            m_times[rooms][name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%12s %12s %12s %8s %7s\n", "rooms", "straight ns", "routed ns", "ratio", "target");
        for (auto& [rooms, times] : m_times)
        {
            const double ratio = times["Straight"] > 0 ? times["Routed"] / times["Straight"] : 0;
            std::printf("%12s %12.1f %12.1f %8.2f %7.1f%s\n", rooms.c_str(), times["Straight"],
                        times["Routed"], ratio, 1.3, ratio > 1.3 ? "  (over target)" : "");
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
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
    benchmark::RegisterBenchmark("StraightInTurn", StraightInTurn)->Arg(100);
    benchmark::RegisterBenchmark("RoutedInTurn", RoutedInTurn)->Arg(100);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
