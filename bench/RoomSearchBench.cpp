// A joinable-room search (the match client's joinable condition, limit 50) over 1 000 rooms: through the
// devserver's room service, beside the record store's own search of the same 1 000 records as stored models,
// in this one binary. Both select with the store's condition plan and page with its order-and-page step;
// the room service also keeps rooms per listener and hands out copies. Prints the ratio (room service /
// store); the target is at most 1.3.
//
// Beside them, the searches a hostile peer can send at the room service's bounds, each over 1 000 rooms:
// names at the text bound, a pattern at its bound, a condition tree at its bound, and a page of rooms at
// every byte bound (cut at the answer bound). Each takes at most a few milliseconds: the matching-step
// bound refuses the first three part way. And one Like of a pattern at its bound against a name at its
// bound, through the matcher and through the scanning matcher it replaced (kept here as the baseline).
#include "client/core/UserUID.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "devserver/Connection.h"
#include "devserver/room/RoomService.h"
#include "devserver/store/ModelStore.h"
#include "devserver/store/TextPattern.h"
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
#include <string_view>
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

// The room service with 1 000 rooms made by one logged-in room connection (a user may own any number of
// rooms), each with the properties of its index.
struct RoomServiceRooms
{
    explicit RoomServiceRooms(const std::function<PropertyMap(int)>& properties)
    {
        connection.SetUid(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{1, 2, 3, 4}));
        for (int i = 0; i < kRooms; ++i)
        {
            client::room::message::RoomCreateMessage create(RoomClass());
            create.m_requestId = i + 1;
            create.m_properties = properties(i);
            ok = ok && dynamic_cast<const client::room::message::RoomCreateResponse*>(
                           rooms.Create(connection, create).get()) != nullptr;
        }
    }

    static devserver::RoomServiceConfig Config()
    {
        devserver::RoomServiceConfig config;
        config.m_maxRooms = kRooms;
        return config;
    }

    devserver::RoomService rooms{Config(), [](std::uint64_t) { return nullptr; }};
    devserver::Connection connection{1, devserver::Transport::kRoomTcp, nullptr};
    bool ok = true;
};

void RoomServiceSearch(benchmark::State& state)
{
    RoomServiceRooms service(RoomProperties);
    if (!service.ok)
    {
        state.SkipWithError("a room was not created");
        return;
    }
    const auto search = JoinableSearch();
    Measure(state, [&] { return service.rooms.Search(service.connection, *search); });
}

const devserver::RoomServiceConfig kBounds;

std::shared_ptr<client::core::model::manager::filter::builder::FieldClauseBuilder>
Where(const std::string& field)
{
    return client::core::model::manager::filter::builder::ConditionBuilder::Create()->Where(field);
}

// A pattern of the bound's length that almost matches at every place of a name of 'a's: a gap, 'a's and
// a 'b', a gap.
std::string LongestPiece() { return std::string(kBounds.m_search.m_maxPatternBytes - 4, 'a') + "b"; }

PropertyMap LongestNameRoom(int i)
{
    PropertyMap properties = RoomProperties(i);
    properties["name"] = ToObject(std::string(kBounds.m_maxTextBytes, 'a'));
    return properties;
}

// Every byte bound at once: name, string key and free map.
PropertyMap LargestRoom(int i)
{
    PropertyMap properties = LongestNameRoom(i);
    properties["stringKey"] = ToObject(std::string(kBounds.m_maxTextBytes, 's'));
    auto map = std::make_shared<net::object::ObjectMapObject>();
    map->m_value[ToObject("k")] = ToObject(std::string(kBounds.m_maxPropertyBytes - 16, 'x'));
    properties["properties"] = map;
    return properties;
}

// A search that must end with the code (7: refused by the matching-step bound; 0: answered, with fewer
// rooms than it selected when `cut`).
void MeasureBounded(benchmark::State& state, const std::function<PropertyMap(int)>& properties,
                    std::shared_ptr<client::core::model::manager::filter::Condition> condition,
                    std::int32_t expected, bool cut = false)
{
    RoomServiceRooms service(properties);
    if (!service.ok)
    {
        state.SkipWithError("a room was not created");
        return;
    }
    core_message::SearchMessage search(RoomClass());
    search.m_condition = std::move(condition);
    search.m_requestId = 8;
    std::int32_t code = 0;
    std::size_t answered = 0;
    for (auto _ : state)
    {
        const auto answer = service.rooms.Search(service.connection, search);
        const auto* failure = dynamic_cast<const core_message::FailureMessage*>(answer.get());
        code = failure != nullptr ? failure->GetErrorCode() : 0;
        answered = Found(answer);
        benchmark::DoNotOptimize(answer);
    }
    if (code != expected || (cut && (answered == 0 || answered >= static_cast<std::size_t>(kRooms))))
    {
        state.SkipWithError("the search did not end as the bounds say");
    }
    state.counters["found"] = static_cast<double>(answered);
}

void LongestNameSearch(benchmark::State& state)
{
    MeasureBounded(state, LongestNameRoom, Where("name")->Contains("ab")->Build(), 7);
}

void LongestPatternSearch(benchmark::State& state)
{
    MeasureBounded(state, LongestNameRoom, Where("name")->Contains(LongestPiece())->Build(), 7);
}

// The largest tree: an Or of Likes at the pattern bound, one condition short of the bound with the Or,
// over the plain rooms: every condition runs on every room and nothing matches, so the matching-step
// bound refuses it part way.
void LargestTreeSearch(benchmark::State& state)
{
    auto tree = std::make_shared<client::core::model::manager::filter::Or>();
    while (tree->m_conditions.size() + 1 < kBounds.m_search.m_maxConditions)
    {
        tree->m_conditions.push_back(Where("name")->Contains(LongestPiece())->Build());
    }
    MeasureBounded(state, RoomProperties, tree, 7);
}

// Rooms at every byte bound, no condition: the page is cut at the answer bound.
void FullestPageSearch(benchmark::State& state) { MeasureBounded(state, LargestRoom, nullptr, 0, true); }

// The scanning matcher the room service had: each middle run found with a plain find, which compares up
// to text length times run length bytes.
bool ScanningMatch(const std::vector<std::string>& runs, std::string_view text)
{
    const std::string& first = runs.front();
    const std::string& last = runs.back();
    if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last))
    {
        return false;
    }
    std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
    {
        const std::size_t at = middle.find(runs[i]);
        if (at == std::string_view::npos)
        {
            return false;
        }
        middle.remove_prefix(at + runs[i].size());
    }
    return true;
}

void MatcherAtTheBounds(benchmark::State& state)
{
    devserver::store::TextPattern pattern;
    pattern.AddAnyText();
    pattern.AddLiteral(LongestPiece());
    pattern.AddAnyText();
    const std::string name(kBounds.m_maxTextBytes, 'a');
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pattern.Matches(name));
    }
}

void ScanningMatcherAtTheBounds(benchmark::State& state)
{
    const std::vector<std::string> runs = {"", LongestPiece(), ""};
    const std::string name(kBounds.m_maxTextBytes, 'a');
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ScanningMatch(runs, name));
    }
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
        std::printf("%-20s %12s\n%-20s %12.1f\n%-20s %12.1f\n", "", "us per search", "room service", ours,
                    "store", store);
        std::printf("ratio (room service / store) %.2f, target at most 1.3%s\n", ratio,
                    ratio > 1.3 ? "  (over target)" : "");
        std::printf("\nsearches at the bounds over %d rooms, beside the joinable search\n", kRooms);
        std::printf("%-24s %12s %10s\n", "", "us per search", "ratio");
        for (const char* row :
             {"LongestNameSearch", "LongestPatternSearch", "LargestTreeSearch", "FullestPageSearch"})
        {
            const double time = m_best[row];
            std::printf("%-24s %12.1f %10.1f\n", row, time, ours > 0 ? time / ours : 0);
        }
        const double linear = m_best["MatcherAtTheBounds"];
        const double scanning = m_best["ScanningMatcherAtTheBounds"];
        std::printf("\none Like at the pattern bound on a name at the text bound\n");
        std::printf("matcher %.2f us, scanning matcher %.2f us, ratio (matcher / scanning) %.3f\n", linear,
                    scanning, scanning > 0 ? linear / scanning : 0);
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
    benchmark::RegisterBenchmark("LongestNameSearch", LongestNameSearch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LongestPatternSearch", LongestPatternSearch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LargestTreeSearch", LargestTreeSearch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("FullestPageSearch", FullestPageSearch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MatcherAtTheBounds", MatcherAtTheBounds)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ScanningMatcherAtTheBounds", ScanningMatcherAtTheBounds)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
