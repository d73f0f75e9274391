// The bounds a search of a peer runs under: conditions counted as written, the length of a text pattern
// and the matching steps of the whole search, each at its bound and one past it, and the steps counted
// the same for every record so that a bound decides the same way each time.
#include "StoreTestSupport.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/PatternCondition.h"
#include "client/core/model/manager/filter/TextFilter.h"
#include "devserver/store/ConditionPlan.h"
#include "devserver/store/SearchBounds.h"

#include <cstddef>
#include <functional>

namespace nolva::devserver::store::test
{
namespace
{

namespace codes = client::core::error;

ModelStore::Records Records(const std::vector<std::string>& names)
{
    ModelStore::Records records;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        auto record = std::make_shared<Record>();
        record->m_id = static_cast<long long>(i + 1);
        record->m_name = names[i];
        record->m_level = static_cast<int>(i);
        records.emplace(record->m_id, std::move(record));
    }
    return records;
}

// An Or of `parts` comparisons: parts + 1 conditions.
std::shared_ptr<filter::Condition> OrOf(std::size_t parts)
{
    auto junction = std::make_shared<filter::Or>();
    for (std::size_t i = 0; i < parts; ++i)
    {
        junction->m_conditions.push_back(Where("level")->Equals(ToObject(static_cast<int>(i)))->Build());
    }
    return junction;
}

// A Contains pattern of `length` as the bound counts it: a gap, the text, a gap.
std::shared_ptr<filter::Condition> ContainsOfLength(std::size_t length)
{
    return Where("name")->Contains(std::string(length - 3, 'a'))->Build();
}

// The error code of a selection under the bounds (0 when it ran), and its size.
std::int32_t Select(const std::shared_ptr<filter::Condition>& condition, const ModelStore::Records& records,
                    const SearchBounds& bounds, std::size_t* found = nullptr)
{
    ModelStore::Selection selection;
    const StoreError failure = ModelStore::Select(RecordClass(), condition, records, selection, &bounds);
    if (found != nullptr)
    {
        *found = selection.size();
    }
    return failure.code;
}

std::size_t StepsOf(const std::shared_ptr<filter::Condition>& condition, const ModelStore::Records& records)
{
    ConditionPlan plan;
    EXPECT_FALSE(plan.Compile(RecordClass(), condition).Failed());
    StoreError error;
    for (const auto& [key, record] : records)
    {
        plan.Matches(*record, error);
    }
    EXPECT_FALSE(error.Failed());
    return plan.GetSteps();
}

TEST_F(StoreTest, SearchBoundsAtTheBoundAndOnePast)
{
    const ModelStore::Records records = Records({"aaaa", std::string(300, 'a'), "bbbb"});
    SearchBounds small;
    small.m_maxConditions = 16;
    small.m_maxPatternBytes = 64;
    const auto likeOverAll = Where("name")->Contains("aab")->Build();
    const std::size_t steps = StepsOf(likeOverAll, records);
    ASSERT_GT(steps, records.size());
    struct Case
    {
        const char* name;
        std::function<void(SearchBounds&)> bound;
        std::shared_ptr<filter::Condition> condition;
        std::int32_t code;
    };
    const Case cases[] = {
        {"conditions at the bound", {}, OrOf(15), 0},
        {"conditions one past", {}, OrOf(16), codes::InvalidPropertySetting},
        {"shared parts counted as written",
         {},
         std::make_shared<filter::And>(filter::ConditionVector{OrOf(7), OrOf(7), OrOf(7)}),
         codes::InvalidPropertySetting},
        {"pattern at the bound", {}, ContainsOfLength(64), 0},
        {"pattern one past", {}, ContainsOfLength(65), codes::InvalidPropertySetting},
        {"pattern of empty pieces one past",
         {},
         []
         {
             auto like = std::dynamic_pointer_cast<filter::PatternCondition>(ContainsOfLength(3));
             like->m_textFilters.clear();
             for (int i = 0; i < 65; ++i)
             {
                 like->m_textFilters.push_back(
                     std::make_shared<filter::TextFilter>(filter::TextFilterType::Literal, ""));
             }
             return std::shared_ptr<filter::Condition>(like);
         }(),
         codes::InvalidPropertySetting},
        {"steps at the bound", [&](SearchBounds& b) { b.m_maxSteps = steps; }, likeOverAll, 0},
        {"steps one past", [&](SearchBounds& b) { b.m_maxSteps = steps - 1; }, likeOverAll,
         codes::InvalidPropertySetting},
        {"text comparison steps one past",
         [&](SearchBounds& b) {
             b.m_maxSteps =
                 StepsOf(Where("name")->Equals(ToObject(std::string(300, 'a')))->Build(), records) - 1;
         },
         Where("name")->Equals(ToObject(std::string(300, 'a')))->Build(), codes::InvalidPropertySetting},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SearchBounds bounds = small;
        if (c.bound)
        {
            c.bound(bounds);
        }
        EXPECT_EQ(Select(c.condition, records, bounds), c.code);
    }
    // Without bounds, as the record store's own requests run, each of them is answered.
    ModelStore::Selection selection;
    EXPECT_FALSE(ModelStore::Select(RecordClass(), OrOf(300), records, selection).Failed());
    EXPECT_EQ(selection.size(), records.size());
}

TEST_F(StoreTest, StepsOfALikeAreLinearInTheTextAndTheSameEachTime)
{
    // A pattern that almost matches at every place of a long name: a scanning matcher compares up to
    // name length times pattern length bytes.
    const ModelStore::Records records = Records({std::string(16 * 1024, 'a')});
    const auto like = Where("name")->Contains(std::string(1000, 'a') + "b")->Build();
    const std::size_t steps = StepsOf(like, records);
    EXPECT_LE(steps, 2 * 16 * 1024 + 16);
    EXPECT_EQ(StepsOf(like, records), steps);
    SearchBounds bounds;
    std::size_t found = 1;
    EXPECT_EQ(Select(like, records, bounds, &found), 0);
    EXPECT_EQ(found, 0U);
}

} // namespace
} // namespace nolva::devserver::store::test
