// Search over the five standard records: orders by fields of each kind in both directions with ties in key
// order, the limit and offset rules, and the refusals of an order.
#include "StoreTestSupport.h"

#include "client/core/message/SearchFailedResponse.h"

#include <limits>

namespace nolva::devserver::store::test
{
namespace
{

using filter::Order;
using filter::OrderType;

// Runs searches against the five standard records and compares the returned keys in sequence, so
// both the selection and its order are checked. Each test creates the records first, since the
// fixture starts with an empty store. Successful searches go through the fixture's Search. The
// refusal test builds its own request so that it can look at the failure message itself.
std::shared_ptr<Order> Ascending(const std::string& field)
{
    return std::make_shared<Order>(field, OrderType::Ascending);
}

std::shared_ptr<Order> Descending(const std::string& field)
{
    return std::make_shared<Order>(field, OrderType::Descending);
}

// Records 2 and 4 share level 2 and stay in that sequence in both directions, so descending is not
// simply the ascending result reversed.
TEST_F(StoreTest, OrdersSortStablyWithTiesInKeyOrder)
{
    CreateStandardRecords();
    struct Case
    {
        const char* name;
        std::shared_ptr<Order> order;
        Keys expected;
    };
    // Some rows depend on details of the data. "al_pha" sorts before "alpha" because the byte of
    // '_' is below that of 'p'. The extra member mixes kinds: the empty ones come first, then 2.5,
    // 5 and 200 by value.
    const Case cases[] = {
        {"no order: key order", nullptr, {1, 2, 3, 4, 5}},
        {"int ascending, ties by key", Ascending("level"), {1, 2, 4, 3, 5}},
        {"int descending, ties still by key", Descending("level"), {5, 3, 2, 4, 1}},
        {"long long descending", Descending("score"), {4, 2, 1, 5, 3}},
        {"double ascending", Ascending("ratio"), {4, 1, 2, 3, 5}},
        {"text ascending, byte-wise", Ascending("name"), {4, 5, 1, 2, 3}},
        {"bool ascending", Ascending("active"), {2, 4, 1, 3, 5}},
        {"bool descending", Descending("active"), {1, 3, 5, 2, 4}},
        {"identifier ascending, null first", Ascending("owner"), {2, 5, 1, 4, 3}},
        {"identifier descending, null last", Descending("owner"), {3, 1, 4, 2, 5}},
        {"object member holding numbers", Ascending("extra"), {3, 5, 4, 1, 2}},
        {"field name with its prefix", Ascending("m_level"), {1, 2, 4, 3, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Search(nullptr, c.order), c.expected);
    }
    EXPECT_EQ(Search(Where("active")->Equals(ToObject(true))->Build(), Descending("score")), (Keys{1, 5, 3}));
}

TEST_F(StoreTest, LimitAndOffset)
{
    CreateStandardRecords();
    // With these extremes, offset plus limit does not fit in 32 bits, even for an offset of 1, and
    // kMin has no positive counterpart. The window must still come out right.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case
    {
        const char* name;
        std::int32_t limit;
        std::int32_t offset;
        Keys expected;
    };
    // In level order: 1, 2, 4, 3, 5.
    const Case cases[] = {
        {"limit 0 is no limit", 0, 0, {1, 2, 4, 3, 5}},
        {"a negative limit is no limit", -1, 0, {1, 2, 4, 3, 5}},
        {"the lowest limit is no limit", kMin, 0, {1, 2, 4, 3, 5}},
        {"limit 2", 2, 0, {1, 2}},
        {"limit 2 after 2", 2, 2, {4, 3}},
        {"a negative offset counts as 0", 2, -3, {1, 2}},
        {"the lowest offset counts as 0", 0, kMin, {1, 2, 4, 3, 5}},
        {"a limit past the end", 10, 4, {5}},
        {"an offset at the end", 0, 5, {}},
        {"an offset past the end", 3, 6, {}},
        {"the highest limit and offset", kMax, kMax, {}},
        {"the highest limit after 1", kMax, 1, {2, 4, 3, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Search(nullptr, Ascending("level"), c.limit, c.offset), c.expected);
    }
    // The window is taken after the condition.
    EXPECT_EQ(Search(Where("level")->GreaterThan(ToObject(1))->Build(), Ascending("level"), 2, 1),
              (Keys{4, 3}));
}

TEST_F(StoreTest, RefusedOrders)
{
    CreateStandardRecords();
    struct Case
    {
        const char* name;
        std::shared_ptr<Order> order;
        std::int32_t code;
    };
    // The cast makes a direction that is neither Ascending nor Descending, on a field that is
    // otherwise sortable, so only the direction can be refused.
    const Case cases[] = {
        {"a field the model lacks", Ascending("nope"), 6},
        {"a container", Ascending("tags"), 7},
        {"an unknown direction", std::make_shared<Order>("level", static_cast<OrderType>(2)), 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto request = MakeRequest<message::SearchMessage>();
        request->m_order = c.order;
        const auto failure = As<message::SearchFailedResponse>(Send(m_store, request));
        // Stops here when the answer is of another class, since the next line reads through the
        // pointer.
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->m_errorCode, c.code);
    }
}

} // namespace
} // namespace nolva::devserver::store::test
