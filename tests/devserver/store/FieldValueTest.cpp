// The comparisons of the record store: numbers across kinds exactly at the edges where a conversion
// through double would round, NaN, texts as unsigned bytes, and the total order that sorting uses.
#include "devserver/store/FieldValue.h"

#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace nolva::devserver::store::test
{
namespace
{

// Tests three functions that work on FieldValue. CompareValues may answer that two values have no
// order, FieldValue::Of turns an object into a value, and OrderValues has to rank whatever pair a
// sort hands it. The small builders set a kind together with the member that belongs to it, so
// comparisons are tested without relying on Of. The loops name the current row or index pair in a
// trace, because all rows share one assertion.
FieldValue Signed(std::int64_t v)
{
    FieldValue value;
    value.kind = ValueKind::kSigned;
    value.signedValue = v;
    return value;
}

FieldValue Unsigned(std::uint64_t v)
{
    FieldValue value;
    value.kind = ValueKind::kUnsigned;
    value.unsignedValue = v;
    return value;
}

FieldValue Real(double v)
{
    FieldValue value;
    value.kind = ValueKind::kReal;
    value.real = v;
    return value;
}

// Callers here pass string literals, which live as long as the program, so the tests hold whether
// text copies the bytes or only refers to them.
FieldValue Text(std::string_view v)
{
    FieldValue value;
    value.kind = ValueKind::kText;
    value.text = v;
    return value;
}

FieldValue Bool(bool v)
{
    FieldValue value;
    value.kind = ValueKind::kBool;
    value.boolean = v;
    return value;
}

struct Case
{
    const char* name;
    FieldValue a;
    FieldValue b;
    ValueOrder expected;
};

TEST(FieldValueTest, CompareValues)
{
    // The limits sit where a conversion goes wrong. As doubles, 2^63 - 1 rounds up to 2^63 and
    // 2^64 - 1 to 2^64, so comparing as doubles would answer equal where the table expects less.
    // -2^63 is exact and must stay equal.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::uint64_t kUMax = std::numeric_limits<std::uint64_t>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"2^53 + 1 is above the double 2^53", Signed((1LL << 53) + 1), Real(9007199254740992.0),
         ValueOrder::kGreater},
        {"int64 max is below the double 2^63", Signed(kMax), Real(9223372036854775808.0), ValueOrder::kLess},
        {"int64 min equals the double -2^63", Signed(kMin), Real(-9223372036854775808.0), ValueOrder::kEqual},
        {"int64 min is above minus infinity", Signed(kMin), Real(-inf), ValueOrder::kGreater},
        {"uint64 max is below the double 2^64", Unsigned(kUMax), Real(18446744073709551616.0),
         ValueOrder::kLess},
        {"unsigned 0 is above -0.5", Unsigned(0), Real(-0.5), ValueOrder::kGreater},
        {"3 is below 3.5", Signed(3), Real(3.5), ValueOrder::kLess},
        {"-3 is above -3.5", Signed(-3), Real(-3.5), ValueOrder::kGreater},
        {"0 equals -0.0", Signed(0), Real(-0.0), ValueOrder::kEqual},
        {"double on the left", Real(2.5), Signed(2), ValueOrder::kGreater},
        {"-1 is below uint64 max", Signed(-1), Unsigned(kUMax), ValueOrder::kLess},
        {"uint64 max is above int64 max", Unsigned(kUMax), Signed(kMax), ValueOrder::kGreater},
        {"equal across signedness", Unsigned(7), Signed(7), ValueOrder::kEqual},
        {"NaN against an int", Signed(1), Real(nan), ValueOrder::kUnordered},
        {"NaN against NaN", Real(nan), Real(nan), ValueOrder::kUnordered},
        {"texts as unsigned bytes", Text("\xff"), Text("a"), ValueOrder::kGreater},
        {"a prefix comes first", Text("ab"), Text("abc"), ValueOrder::kLess},
        {"false before true", Bool(false), Bool(true), ValueOrder::kLess},
        {"a bool is no number", Bool(true), Signed(1), ValueOrder::kIncomparable},
        {"a text is no number", Text("1"), Signed(1), ValueOrder::kIncomparable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A row is checked only in the direction it is written, so a swapped pair needs its own
        // row. Signed -1 against uint64 max guards the integer path: converted to unsigned, -1
        // becomes that same maximum and would compare equal.
        EXPECT_EQ(CompareValues(c.a, c.b), c.expected);
    }
}

TEST(FieldValueTest, ObjectsOfOneClassCompareByTheirClassOtherwiseDiffer)
{
    const auto a = net::object::ToObject(std::string("a"));
    FieldValue first;
    first.kind = ValueKind::kObject;
    // Only a raw pointer is stored, so the local shared pointer must outlive the comparisons. The
    // kind is set by hand because Of would unwrap this object to a text.
    first.object = a.get();
    const net::object::ObjectVectorObject vectorA;
    const net::object::ObjectVectorObject vectorB;
    FieldValue left;
    left.kind = ValueKind::kObject;
    left.object = &vectorA;
    FieldValue right = left;
    right.object = &vectorB;
    // Two separate empty vectors are equal, so the result cannot come from comparing addresses.
    EXPECT_EQ(CompareValues(left, right), ValueOrder::kEqual);
    EXPECT_EQ(CompareValues(left, first), ValueOrder::kDifferentClass);
}

TEST(FieldValueTest, OfUnwrapsValueObjects)
{
    using namespace net::object;
    EXPECT_EQ(FieldValue::Of(nullptr).kind, ValueKind::kNull);
    const auto byte = std::make_shared<UInt8Number>(200);
    // Small integers widen by value: 200 must not turn into -56, nor the -3 below into 253.
    EXPECT_EQ(FieldValue::Of(byte.get()).kind, ValueKind::kUnsigned);
    EXPECT_EQ(FieldValue::Of(byte.get()).unsignedValue, 200u);
    const auto small = std::make_shared<Int8Number>(-3);
    EXPECT_EQ(FieldValue::Of(small.get()).signedValue, -3);
    const auto single = std::make_shared<FloatNumber>(1.5f);
    EXPECT_EQ(FieldValue::Of(single.get()).real, 1.5);
    const auto text = ToObject("t");
    EXPECT_EQ(FieldValue::Of(text.get()).text, "t");
    const auto flag = ToObject(true);
    EXPECT_TRUE(FieldValue::Of(flag.get()).boolean);
}

// Unlike CompareValues, this order must place NaN, here after the numbers and equal to itself, and
// must rank different kinds. A sort needs that consistency from its comparison.
TEST(FieldValueTest, SortOrderIsTotal)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ascending, each strictly before the next.
    const FieldValue ascending[] = {FieldValue{}, Bool(false), Bool(true), Signed(-5), Real(2.5),
                                    Unsigned(3),  Real(nan),   Text(""),   Text("a")};
    for (std::size_t i = 0; i < std::size(ascending); ++i)
    {
        for (std::size_t j = 0; j < std::size(ascending); ++j)
        {
            SCOPED_TRACE(std::to_string(i) + " vs " + std::to_string(j));
            // All 81 pairs run, so both directions and each value against itself are covered. NaN
            // at index 6 against 3 at index 5 must give exactly 1.
            EXPECT_EQ(OrderValues(ascending[i], ascending[j]), i < j ? -1 : (i > j ? 1 : 0));
        }
    }
}

} // namespace
} // namespace nolva::devserver::store::test
