// A joinable-room search (the match client's joinable condition, limit 50) over 1 000 rooms: through the
// devserver's room service, beside the record store's own search of the same 1 000 records as stored models,
// in this one binary. Both select with the store's condition plan and page with its order-and-page step;
// the room service also keeps rooms per listener and hands out copies. Prints the ratio (room service /
// store); the target is at most 1.3.
#include "client/core/UserUID.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "devserver/Connection.h"
#include "devserver/room/RoomService.h"
#include "devserver/store/ModelStore.h"
#include "net/logging/LogManager.h"
#include "net/object/WrapperObjectImpl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

namespace core_message = client::core::message;
using client::core::util::PropertyMap;
using client::match::room::model::CustomizableMatchRoom;
using net::object::ToObject;

constexpr int kRooms = 1000;
constexpr std::int32_t kLimit = 50;

const net::object::MetaClass* RoomClass()
{
    return net::object::MetaClassT<CustomizableMatchRoom>::GetInstance();
}

// Room i: capacity 1 to 8 (a room of capacity 1 is full with its creator), two of three joinable, so
// that about seven in twelve match and a page of 50 fills within the first hundred.
PropertyMap RoomProperties(int i)
{
    return {{"name", ToObject("room " + std::to_string(i))},
            {"capacity", ToObject(1 + i % 8)},
            {"isJoinable", ToObject(i % 3 != 0)},
            {"key1", ToObject(static_cast<double>(i))},
            {"stringKey", ToObject(std::string(i % 2 == 0 ? "eu" : "us"))}};
}

// The search the match client sends for SearchJoinableRooms(50, 0).
std::shared_ptr<core_message::SearchMessage> JoinableSearch()
{
    auto search = std::make_shared<core_message::SearchMessage>(RoomClass());
    search->m_condition = client::match::CustomizableMatchRoomClient().GetJoinableCondition();
    search->m_limit = kLimit;
    search->m_offset = 0;
    search->m_requestId = 7;
    return search;
}

std::size_t Found(const std::shared_ptr<net::object::Object>& answer)
{
    const auto* response = dynamic_cast<const core_message::SearchResponse*>(answer.get());
    return response != nullptr ? response->m_modelCollection.m_value.size() : 0;
}

void Measure(benchmark::State& state, const std::function<std::shared_ptr<net::object::Object>()>& search)
{
    std::size_t found = 0;
    for (auto _ : state)
    {
        const auto answer = search();
        found = Found(answer);
        benchmark::DoNotOptimize(answer);
    }
    if (found != static_cast<std::size_t>(kLimit))
    {
        state.SkipWithError("the search did not fill its page");
    }
    state.counters["found"] = static_cast<double>(found);
}

// The room service's rooms, made by one logged-in room connection (a user may own any number of rooms).
void RoomServiceSearch(benchmark::State& state)
{
    devserver::RoomServiceConfig config;
    config.m_maxRooms = kRooms;
    devserver::RoomService rooms(config, [](std::uint64_t) { return nullptr; });
    devserver::Connection connection(1, devserver::Transport::kRoomTcp, nullptr);
    connection.SetUid(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{1, 2, 3, 4}));
    for (int i = 0; i < kRooms; ++i)
    {
        client::room::message::RoomCreateMessage create(RoomClass());
        create.m_requestId = i + 1;
        create.m_properties = RoomProperties(i);
        if (dynamic_cast<const client::room::message::RoomCreateResponse*>(
                rooms.Create(connection, create).get()) == nullptr)
        {
            state.SkipWithError("a room was not created");
            return;
        }
    }
    const auto search = JoinableSearch();
    Measure(state, [&] { return rooms.Search(connection, *search); });
}

// The same records in the store: the room service's fields as it sets them for a room with one member,
// created and searched through the store's public entry.
void StoreSearch(benchmark::State& state)
{
    devserver::store::ModelStore store;
    const auto owner = std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{1, 2, 3, 4});
    for (int i = 0; i < kRooms; ++i)
    {
        auto create = std::make_shared<core_message::CreateMessage>(RoomClass());
        create->m_requestId = i + 1;
        create->m_properties = RoomProperties(i);
        create->m_properties["m_memberCount"] = ToObject(1);
        create->m_properties["m_state"] = ToObject(0);
        create->m_properties["m_ownerUid"] = owner;
        if (dynamic_cast<const core_message::CreateResponse*>(store.Handle(create).get()) == nullptr)
        {
            state.SkipWithError("a record was not stored");
            return;
        }
    }
    const auto search = JoinableSearch();
    Measure(state, [&] { return store.Handle(search); });
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
            {
                continue;
            }
            // With repetitions, the fastest run: the others measured the shared machine's load as well.
            // In microseconds, the benchmarks' unit.
            double& best = m_best[run.run_name.function_name];
            const double time = run.GetAdjustedRealTime();
            best = best == 0 ? time : std::min(best, time);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double ours = m_best["RoomServiceSearch"];
        const double store = m_best["StoreSearch"];
        const double ratio = store > 0 ? ours / store : 0;
        std::printf("\njoinable search, limit %d, over %d rooms\n", kLimit, kRooms);
        std::printf("%-20s %12s\n%-20s %12.1f\n%-20s %12.1f\n", "", "us per search", "room service",
                    ours, "store", store);
        std::printf("ratio (room service / store) %.2f, target at most 1.3%s\n", ratio,
                    ratio > 1.3 ? "  (over target)" : "");
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_best;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    nolva::client::match::RegisterMatchClasses();
    benchmark::RegisterBenchmark("RoomServiceSearch", RoomServiceSearch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("StoreSearch", StoreSearch)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
