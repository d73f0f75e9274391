// The ordering of query objects: class first, then the members in wire order, with empty references and
// shorter sequences first. Every row is also checked the other way round.
#include "support/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::client::test
{
namespace
{

using namespace filter;
using net::object::Int32Number;

// Each call makes a new object, so when two rows' operands name the same field they are still
// separate instances, and an expected 0 has to come from equal members rather than from a shared
// pointer.
std::shared_ptr<Field> F(const std::string& name) { return std::make_shared<Field>(name); }

// The number is wrapped twice, because a Value holds an object and not a bare int.
std::shared_ptr<Value> V(int value) { return std::make_shared<Value>(std::make_shared<Int32Number>(value)); }

std::shared_ptr<TextFilter> Literal(const std::string& text)
{
    return std::make_shared<TextFilter>(TextFilterType::Literal, text);
}

std::shared_ptr<TextFilter> Any() { return std::make_shared<TextFilter>(TextFilterType::AnyText, ""); }

// The two sides are kept as functions rather than objects, so a row's query objects are put
// together only when the loop reaches it.
struct CompareCase
{
    const char* name;
    std::function<ObjectPtr()> a;
    std::function<ObjectPtr()> b;
    // -1, 0 or 1 for a compared with b.
    std::int32_t expected;
};

// T is named by the caller and the argument types are deduced by value, so a literal is captured
// as a pointer to static text and nullptr as its own type, which still converts to whichever empty
// reference T's constructor takes. The lambda copies its arguments and passes copies on, so nested
// objects such as F("a") are made once, when the table is built, while the outer object is made at
// each call.
template <class T, class... Args>
std::function<ObjectPtr()> Make(Args... args)
{
    return [=] { return std::make_shared<T>(args...); };
}

TEST(QueryCompareTest, Table)
{
    // Rows are chosen so that a later member would give the opposite answer if it were looked at
    // first: Equals(a, 9) against Equals(b, 1) must be -1 from the field, though 9 against 1 alone
    // would give 1. The byte 0x80 is 128 and sorts after 'z' (122); read as a signed char it would
    // be -128 and sort before it. In the element by element row the first entries are equal, so
    // the left side's extra entry, though null, makes it the longer and later one.
    const CompareCase cases[] = {
        {"field: same name", Make<Field>("capacity"), Make<Field>("capacity"), 0},
        {"field: a proper prefix comes first", Make<Field>("cap"), Make<Field>("capacity"), -1},
        {"field: the first differing byte decides", Make<Field>("b"), Make<Field>("ab"), 1},
        {"field: bytes are unsigned", Make<Field>("\x80"), Make<Field>("z"), 1},
        {"field: empty name first", Make<Field>(""), Make<Field>("a"), -1},
        {"equals: same operands", Make<Equals>(F("a"), V(1)), Make<Equals>(F("a"), V(1)), 0},
        {"equals: left decides first", Make<Equals>(F("a"), V(9)), Make<Equals>(F("b"), V(1)), -1},
        {"equals: then the right", Make<Equals>(F("a"), V(2)), Make<Equals>(F("a"), V(1)), 1},
        {"equals: an empty right comes first", Make<Equals>(F("a"), nullptr), Make<Equals>(F("a"), V(1)), -1},
        {"equals: two empty rights", Make<Equals>(F("a"), nullptr), Make<Equals>(F("a"), nullptr), 0},
        {"equals: an empty left comes first", Make<Equals>(nullptr, V(1)), Make<Equals>(F("a"), V(1)), -1},
        {"is-null: by field", Make<IsNull>(F("a")), Make<IsNull>(F("b")), -1},
        {"is-not-null: same field", Make<IsNotNull>(F("a")), Make<IsNotNull>(F("a")), 0},
        {"like: equal lists", Make<Like>(F("n"), TextFilterList{Any(), Literal("x")}),
         Make<Like>(F("n"), TextFilterList{Any(), Literal("x")}), 0},
        {"like: the shorter list comes first", Make<Like>(F("n"), TextFilterList{Literal("x")}),
         Make<Like>(F("n"), TextFilterList{Literal("x"), Any()}), -1},
        {"like: the field decides before the filters", Make<Like>(F("b"), TextFilterList{}),
         Make<Like>(F("a"), TextFilterList{Literal("x")}), 1},
        {"like: an empty filter comes first", Make<Like>(F("n"), TextFilterList{nullptr}),
         Make<Like>(F("n"), TextFilterList{Any()}), -1},
        {"text filter: literal before any text, whatever the texts",
         Make<TextFilter>(TextFilterType::Literal, "zz"), Make<TextFilter>(TextFilterType::AnyText, ""), -1},
        {"text filter: then by text", Make<TextFilter>(TextFilterType::Literal, "b"),
         Make<TextFilter>(TextFilterType::Literal, "a"), 1},
        {"and: empty entries are equal", Make<And>(ConditionVector{nullptr}),
         Make<And>(ConditionVector{nullptr}), 0},
        {"and: an empty entry comes before a condition", Make<And>(ConditionVector{nullptr}),
         Make<And>(ConditionVector{std::make_shared<IsNull>(F("a"))}), -1},
        {"and: element by element", Make<And>(ConditionVector{std::make_shared<IsNull>(F("a")), nullptr}),
         Make<And>(ConditionVector{std::make_shared<IsNull>(F("a"))}), 1},
        {"or: equal conditions", Make<Or>(ConditionVector{std::make_shared<IsNull>(F("a"))}),
         Make<Or>(ConditionVector{std::make_shared<IsNull>(F("a"))}), 0},
        {"value: by the held numbers", Make<Value>(std::make_shared<Int32Number>(3)),
         Make<Value>(std::make_shared<Int32Number>(5)), -1},
        {"value: an empty value first", Make<Value>(nullptr), Make<Value>(std::make_shared<Int32Number>(5)),
         -1},
        {"order: ascending before descending", Make<Order>("a", OrderType::Ascending),
         Make<Order>("a", OrderType::Descending), -1},
        {"order: the field decides first", Make<Order>("a", OrderType::Descending),
         Make<Order>("b", OrderType::Ascending), -1},
        {"order: equal", Make<Order>("a", OrderType::Descending), Make<Order>("a", OrderType::Descending), 0},
    };
    for (const CompareCase& c : cases)
    {
        // Names the row in any failure below, since all rows share the same two checks.
        SCOPED_TRACE(c.name);
        const ObjectPtr a = c.a();
        const ObjectPtr b = c.b();
        // The exact value is checked and not just its sign, so Compare has to return -1, 0 or 1
        // for these rows.
        EXPECT_EQ(a->Compare(*b), c.expected) << Show(a) << " vs " << Show(b);
        // Swapping the sides must flip the sign. For rows that expect 0 the negation is still 0,
        // so equality is checked in both directions too.
        EXPECT_EQ(b->Compare(*a), -c.expected) << Show(b) << " vs " << Show(a);
    }
}

// Objects of different classes never compare equal, whatever their members, and order one way only.
TEST(QueryCompareTest, DifferentClassesNeverCompareEqual)
{
    // Members are kept alike where the constructors allow it: the six comparisons all hold field a
    // and the number 1, and And and Or are both empty. Only the class is then left to tell such a
    // pair apart. A query class added later needs a row here to be covered.
    const std::vector<std::pair<const char*, ObjectPtr>> objects = {
        {"Equals", std::make_shared<Equals>(F("a"), V(1))},
        {"NotEquals", std::make_shared<NotEquals>(F("a"), V(1))},
        {"GreaterThan", std::make_shared<GreaterThan>(F("a"), V(1))},
        {"GreaterThanEquals", std::make_shared<GreaterThanEquals>(F("a"), V(1))},
        {"LessThan", std::make_shared<LessThan>(F("a"), V(1))},
        {"LessThanEquals", std::make_shared<LessThanEquals>(F("a"), V(1))},
        {"IsNull", std::make_shared<IsNull>(F("a"))},
        {"IsNotNull", std::make_shared<IsNotNull>(F("a"))},
        {"Like", std::make_shared<Like>(F("a"), TextFilterList{})},
        {"NotLike", std::make_shared<NotLike>()},
        {"And", std::make_shared<And>(ConditionVector{})},
        {"Or", std::make_shared<Or>(ConditionVector{})},
        {"Field", F("a")},
        {"Value", std::make_shared<Value>(F("a"))},
        {"TextFilter", Any()},
        {"Order", std::make_shared<Order>("a", OrderType::Ascending)},
    };
    // Visits each ordered pair, so the 16 entries give 240 comparisons and each pair of classes is
    // met from both ends.
    for (const auto& [nameA, a] : objects)
    {
        for (const auto& [nameB, b] : objects)
        {
            // Compares pointers, not contents, and so skips just an entry paired with itself,
            // where 0 would be the right answer. Each row must hold its own object, or a pair
            // would be passed over silently.
            if (a == b)
            {
                continue;
            }
            SCOPED_TRACE(std::string(nameA) + " vs " + nameB);
            const std::int32_t ab = a->Compare(*b);
            // Needed beside the sign check below, which a result of 0 both ways would also
            // satisfy.
            EXPECT_NE(ab, 0);
            EXPECT_EQ(b->Compare(*a), -ab);
        }
    }
}

// A Field on the right and a Value holding that Field are different operands.
TEST(QueryCompareTest, AFieldOperandIsNotAValueHoldingIt)
{
    // Both forms compile because the right operand is declared as ValueType, the base that Field
    // and Value share. The comparison therefore has to look at the operand's class before its
    // contents.
    const auto bare = std::make_shared<Equals>(F("a"), F("b"));
    const auto wrapped = std::make_shared<Equals>(F("a"), std::make_shared<Value>(F("b")));
    EXPECT_NE(bare->Compare(*wrapped), 0);
    EXPECT_EQ(bare->Compare(*wrapped), -wrapped->Compare(*bare));
}

TEST(QueryCompareTest, AnAndHoldingAnEmptyEntryEqualsItself)
{
    // The null entry stands first, so the comparison has to get past a pair of nulls before it
    // reaches the real condition.
    const auto conjunction =
        std::make_shared<And>(ConditionVector{nullptr, std::make_shared<IsNull>(F("a"))});
    EXPECT_EQ(conjunction->Compare(*conjunction), 0);
}

} // namespace
} // namespace nolva::client::test
