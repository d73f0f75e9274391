// The master's directory: a joinable node-room search (limit 50) over 1 000 node rooms beside the record
// store's own search of the same records with the same condition (target: within 1.3x), and the random node
// selection's per-call reseed beside draws from one long-lived engine (reported, no target). Prints both
// ratios at the end.
#include "RunCounters.h"

#include "client/core/ServerUID.h"
#include "client/core/UserUID.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/ingame/network/node/RandomNodeSelectionStrategy.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/node/CustomizableMatchNodeClient.h"
#include "client/node/message/NodeRoomSearchResponse.h"
#include "devserver/directory/DirectoryService.h"
#include "devserver/store/ModelStore.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

namespace core_message = client::core::message;
using devserver::DirectoryService;
using net::object::ToObject;

// Each search benchmark fills its own side from RoomAt, then times the message JoinableSearch
// builds, so records, condition and limit match and only the searching code differs. The two
// selection benchmarks likewise share ThreeNodes. Each benchmark stores seconds per call in a
// counter; RatioReporter keeps the medians as results arrive and divides them at the end. Its rows
// find results by name, so the names registered in main and those in the rows must change
// together.
constexpr int kRooms = 1000;
constexpr int kLimit = 50;

// Room i: capacity 4 with i % 5 members (every fifth full), every seventh closed to joins. No free
// properties: the store's create takes no map value, and both sides must hold the same records.
client::match::room::model::CustomizableMatchRoom RoomAt(int i)
{
    client::match::room::model::CustomizableMatchRoom room;
    // Keys run from 1 to 1000, so no room has key 0.
    room.m_primaryKey = i + 1;
    room.m_capacity = 4;
    // Counts cycle 0 to 4 against a capacity of 4. Room 14 is both full (14 % 5 = 4) and closed
    // (14 % 7 = 0); 686 of the 1000 rooms are open with a free place, far more than the limit of
    // 50.
    room.m_memberCount = i % 5;
    room.m_isJoinable = i % 7 != 0;
    room.m_name = std::make_shared<net::object::StringObject>("room " + std::to_string(i));
    room.m_key1 = i;
    room.m_stringKey = "mode-" + std::to_string(i % 3);
    return room;
}

std::shared_ptr<client::core::model::manager::filter::Condition> Joinable()
{
    // The client is a temporary that goes at the end of this statement; the returned shared
    // pointer is what holds the condition.
    return std::make_shared<client::match::CustomizableMatchNodeClient>()->GetJoinableCondition();
}

std::shared_ptr<core_message::SearchMessage> JoinableSearch()
{
    // The class named here must be the one StoreSearch creates its records under.
    auto search = std::make_shared<core_message::SearchMessage>(
        net::object::MetaClassT<DirectoryService::NodeRoomModel>::GetInstance());
    search->m_condition = Joinable();
    search->m_limit = kLimit;
    return search;
}

void DirectorySearch(benchmark::State& state)
{
    // The library calls this function again for every repetition and while it settles the
    // iteration count, so registration and the whole setup repeat; only the loop over state is
    // timed.
    client::match::RegisterMatchClasses();
    DirectoryService directory({});
    directory.AddOwnNode(devserver::Transport::kRoomTcp, "127.0.0.1", 9124);
    directory.AddOwnNode(devserver::Transport::kRoomReliableUdp, "127.0.0.1", 9124);
    directory.AddOwnNode(devserver::Transport::kRoomMultiPort, "127.0.0.1", 9125);
    const devserver::Transport transports[] = {devserver::Transport::kRoomTcp,
                                               devserver::Transport::kRoomReliableUdp,
                                               devserver::Transport::kRoomMultiPort};
    for (int i = 0; i < kRooms; ++i)
    {
        // Rooms are dealt out in turn, 334 to the first transport and 333 to each of the others.
        // The i % 11 flag has to stay equal to isPasswordProtected in StoreSearch, or the two
        // sides hold different records.
        directory.OnRoomChanged(transports[i % 3], RoomAt(i), i % 11 == 0);
    }
    devserver::Connection connection(1, devserver::Transport::kMasterTcp, nullptr);
    connection.SetUid(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>(16, 7)));
    const auto search = JoinableSearch();
    std::size_t found = 0;
    for (auto _ : state)
    {
        const auto answer = std::dynamic_pointer_cast<client::node::message::NodeRoomSearchResponse>(
            directory.SearchNodeRooms(connection, *search));
        // An answer of another type casts to null and counts as 0, which the check after the loop
        // turns into an error. Only the last iteration's count is kept.
        found = answer != nullptr ? answer->m_nodeRooms.m_value.size() : 0;
        benchmark::DoNotOptimize(answer);
    }
    if (found != kLimit)
    {
        state.SkipWithError("the directory search found too few rooms");
    }
    // A rate is iterations divided by time, and inverting it gives seconds per iteration: 1000
    // searches in 0.02 s are 50 000 per second, stored as 0.00002. Finalize multiplies by 1e9 to
    // print 20 000 ns.
    state.counters["ns_per_search"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same records in the store, searched with the same message.
void StoreSearch(benchmark::State& state)
{
    client::match::RegisterMatchClasses();
    devserver::store::ModelStore store;
    const auto* roomClass = net::object::MetaClassT<DirectoryService::NodeRoomModel>::GetInstance();
    for (int i = 0; i < kRooms; ++i)
    {
        const auto room = RoomAt(i);
        auto create = std::make_shared<core_message::CreateMessage>(roomClass);
        // The node ids 1, 2 and 3 follow the same i % 3 pattern as the transports in
        // DirectorySearch.
        create->m_properties = {
            {"nodeUid", std::make_shared<client::core::ServerUID>(1 + i % 3)},
            {"roomId", ToObject(static_cast<long long>(room.m_primaryKey))},
            {"capacity", ToObject(room.m_capacity)},
            {"memberCount", ToObject(room.m_memberCount)},
            {"isJoinable", ToObject(room.m_isJoinable)},
            {"isPasswordProtected", ToObject(i % 11 == 0)},
            {"name", room.m_name},
            {"key1", ToObject(room.m_key1)},
            {"stringKey", ToObject(room.m_stringKey)},
        };
        const auto created = store.Handle(create);
        // One refused record ends the run before any timing, since a store with fewer records
        // would no longer be comparable.
        if (const auto* failure = dynamic_cast<const core_message::FailureMessage*>(created.get()))
        {
            state.SkipWithError(
                ("a record was refused with " + std::to_string(failure->GetErrorCode())).c_str());
            return;
        }
    }
    const auto search = JoinableSearch();
    std::size_t found = 0;
    for (auto _ : state)
    {
        const auto answer = std::dynamic_pointer_cast<core_message::SearchResponse>(store.Handle(search));
        found = answer != nullptr ? answer->m_modelCollection.m_value.size() : 0;
        benchmark::DoNotOptimize(answer);
    }
    if (found != kLimit)
    {
        state.SkipWithError("the store search found too few rooms");
    }
    state.counters["ns_per_search"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<client::ingame::network::node::NodePtr> ThreeNodes()
{
    std::vector<client::ingame::network::node::NodePtr> nodes;
    for (int i = 0; i < 3; ++i)
    {
        nodes.push_back(std::make_shared<DirectoryService::NodeModel>());
    }
    return nodes;
}

// Every call reseeds a fresh engine from the random device, as the strategy does.
void SelectReseeding(benchmark::State& state)
{
    client::ingame::network::node::RandomNodeSelectionStrategy strategy;
    const auto nodes = ThreeNodes();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(strategy.Select(nodes));
    }
    state.counters["ns_per_select"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same index drawing from one engine seeded once.
void SelectLongLivedEngine(benchmark::State& state)
{
    std::mt19937 engine(std::random_device{}());
    // The engine is captured by reference, so each draw advances the one engine, which must
    // outlive this function object. The cast loses nothing, as mt19937 yields 32-bit values even
    // where its result type is wider. Building the std::function here keeps its construction out
    // of the timed loop.
    const std::function<std::uint32_t()> draw = [&engine] { return static_cast<std::uint32_t>(engine()); };
    const auto nodes = ThreeNodes();
    for (auto _ : state)
    {
        const std::uint64_t index =
            client::ingame::network::node::RandomNodeSelectionStrategy::DrawIndex(nodes.size(), draw);
        // The subscript is unchecked and relies on DrawIndex returning less than nodes.size().
        benchmark::DoNotOptimize(nodes[index]);
    }
    state.counters["ns_per_select"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // Single repetitions and the other aggregates, such as the mean, are passed over.
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            {
                // The function name lacks the repetition suffix of the full run name, so it equals
                // the plain names used in the rows.
                m_counters.Keep(run.run_name.function_name, run);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        struct Row
        {
            const char* figure;
            const char* ours;
            const char* base;
            const char* counter;
            // Zero means no target: the row is printed as "reported" and is never marked missed.
            double target;
        };
        const Row rows[] = {
            {"joinable node-room search, 1000 rooms", "directory/search", "directory/store_search",
             "ns_per_search", 1.3},
            {"node selection, reseed per call", "select/reseed", "select/long_lived_engine", "ns_per_select",
             0},
        };
        std::printf("\n%-40s %14s %14s %8s %8s\n", "figure (medians)", "ours ns", "baseline ns", "ratio",
                    "target");
        for (const Row& row : rows)
        {
            // The counters hold seconds per call.
            const double ours = m_counters.Get(row.ours, row.counter) * 1e9;
            const double base = m_counters.Get(row.base, row.counter) * 1e9;
            // A baseline of zero gives ratio 0 instead of a division by zero.
            const double ratio = base > 0 ? ours / base : 0;
            if (row.target > 0)
            {
                // The unrounded ratio is compared, so 1.304 prints as 1.30 and still counts as
                // missed against 1.3.
                std::printf("%-40s %14.0f %14.0f %8.2f %6.1f x%s\n", row.figure, ours, base, ratio,
                            row.target, ratio > row.target ? "  (missed)" : "");
            }
            else
            {
                std::printf("%-40s %14.0f %14.0f %8.2f %8s\n", row.figure, ours, base, ratio, "reported");
            }
        }
        std::fflush(stdout);
    }

private:
    RunCounters m_counters;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    using Case = std::pair<const char*, void (*)(benchmark::State&)>;
    for (const auto& [name, function] :
         {Case{"directory/store_search", StoreSearch}, Case{"directory/search", DirectorySearch},
          Case{"select/long_lived_engine", SelectLongLivedEngine}, Case{"select/reseed", SelectReseeding}})
    {
        // The repetitions are what make the library produce a median; without them the table would
        // have nothing to read. The unit changes only the console's time columns, not the
        // counters.
        benchmark::RegisterBenchmark(name, function)->Repetitions(5)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The reporter gets ReportRuns as results come in and Finalize once after the last, so the
    // table sees all the medians.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
