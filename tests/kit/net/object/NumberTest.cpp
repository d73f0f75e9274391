// Number objects: conversions to every width, same-class and cross-class comparison, the 32-bit long,
// and the metaclasses of the number classes.
#include "net/object/NumberImpl.h"

#include "net/object/SuperFastHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace nolva::net::object
{
namespace
{

template <class T>
using Limits = std::numeric_limits<T>;

// NaN has no equal, itself included, so rows built on this constant need the separate branch in
// ExpectSameValue.
constexpr float kFloatNaN = Limits<float>::quiet_NaN();
constexpr float kFloatInf = Limits<float>::infinity();
constexpr double kDoubleNaN = Limits<double>::quiet_NaN();
constexpr double kDoubleInf = Limits<double>::infinity();
// 2^63 is one above the largest signed 64-bit value and 2^64 one above the largest unsigned one.
// Both are powers of two and so exact in a double, which lets the rows sit right on the saturation
// bounds.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;
constexpr unsigned long long kU64Max = Limits<unsigned long long>::max();

// Builds a number of class N and hands it back as the base type, so one table can mix classes. The
// value is first cast to the type of N's own m_value. Make<UInt8Number>(200) therefore stores an
// unsigned char although the argument is an int.
template <class N, class V>
std::shared_ptr<Number> Make(V value)
{
    return std::make_shared<N>(static_cast<decltype(N::m_value)>(value));
}

// One source number with the result expected from each conversion. Rows are filled by position, so
// the order of the fields must stay in step with the rows of the table. Swapping two integer
// fields could still compile and would only show up as wrong expectations.
struct ConversionCase
{
    const char* name;
    std::shared_ptr<Number> number;
    // An integer source keeps its low eight bits, read as signed: 300 is 256 + 44 and gives 44,
    // 200 gives 200 - 256 = -56. A floating-point source is clamped instead, so 300.5 gives 127.
    signed char i8;
    // The two kinds of source part ways on negatives: int -1 wraps to 255, while float -2.7
    // truncates to -2, lies below the range and becomes 0.
    unsigned char u8;
    short i16;
    // A narrower signed source is sign-extended before the bits are read as unsigned: int8 -128
    // becomes 65536 - 128 = 65408.
    unsigned short u16;
    int i32;
    // The bound is tested on the truncated value: double 4294967295.9 gives 4294967295, the
    // maximum itself. Float 2^31 fits here unchanged although it saturates the signed field above.
    unsigned int u32;
    // Expected as a 32-bit value even where the platform's long has 64 bits. Double 1e10 therefore
    // stops at 2147483647, and uint32 max comes out as -1.
    long l;
    // Also limited to 32 bits: int -1 gives 4294967295, not the 64-bit maximum that the u64 field
    // expects for the same number.
    unsigned long ul;
    // Widening follows the signedness of the source. Uint32 max stays 4294967295 here, although
    // the same number reads as -1 through the 32-bit signed conversions.
    long long i64;
    // Negative integers wrap modulo 2^64, so int8 -128 gives 2^64 - 128 = 18446744073709551488.
    // Negative floating-point values give 0.
    unsigned long long u64;
    // A float has 24 significant bits, so large integers are rounded: 4294967295 becomes
    // 4294967296, and 2^40 + 3 becomes 2^40.
    float f;
    // A float source is widened with the error it already has, which is why the -2.7f row expects
    // static_cast<double>(-2.7f) and not -2.7.
    double d;
};

// Compares two results of one type, with what naming the conversion in the failure text.
// Floating-point values are held to a stricter rule than ==, because NaN must match NaN and the
// two zeros must be told apart.
template <class T>
void ExpectSameValue(T expected, T actual, const char* what)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        // An expected NaN is settled here by asking whether the result is NaN too. The early
        // return is needed because EXPECT_EQ on two NaNs fails. The sign of the NaN is not looked
        // at.
        if (std::isnan(expected))
        {
            EXPECT_TRUE(std::isnan(actual)) << what;
            return;
        }
        // 0.0 == -0.0 is true, so the equality check alone would accept a lost sign. The row for
        // double -0.0 depends on this line.
        EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << what;
        EXPECT_EQ(expected, actual) << what;
    }
    else
    {
        // Widened so that the 8-bit types print as numbers.
        EXPECT_EQ(static_cast<long long>(expected), static_cast<long long>(actual)) << what;
        // Repeats the check in the original type. The widened form shows unsigned 64-bit values
        // from 2^63 upward as negative, for instance the maximum as -1, while this one prints them
        // as they are.
        EXPECT_EQ(expected, actual) << what;
    }
}

TEST(NumberTest, ConvertsToEveryWidth)
{
    // Integer sources are expected to keep their low bits. Floating-point sources truncate toward
    // zero, then clamp to the target range, and NaN becomes 0 in the integer fields. The rows sit
    // at the edges of these rules: the double 9223372036854774784 is the largest below 2^63 and
    // must convert exactly, while 2^63 itself saturates int64 but still fits uint64.
    const ConversionCase cases[] = {
        {"int 300 keeps the low bits", Make<Int32Number>(300), 44, 44, 300, 300, 300, 300u, 300L, 300UL,
         300LL, 300ULL, 300.0f, 300.0},
        {"int -1 sign-extends and wraps", Make<Int32Number>(-1), -1, 255, -1, 65535, -1, 4294967295u, -1L,
         4294967295UL, -1LL, kU64Max, -1.0f, -1.0},
        {"uint8 200", Make<UInt8Number>(200), -56, 200, 200, 200, 200, 200u, 200L, 200UL, 200LL, 200ULL,
         200.0f, 200.0},
        {"int8 -128", Make<Int8Number>(-128), -128, 128, -128, 65408, -128, 4294967168u, -128L, 4294967168UL,
         -128LL, 18446744073709551488ULL, -128.0f, -128.0},
        {"int16 -32768", Make<Int16Number>(-32768), 0, 0, -32768, 32768, -32768, 4294934528u, -32768L,
         4294934528UL, -32768LL, 18446744073709518848ULL, -32768.0f, -32768.0},
        {"uint16 65535", Make<UInt16Number>(65535), -1, 255, -1, 65535, 65535, 65535u, 65535L, 65535UL,
         65535LL, 65535ULL, 65535.0f, 65535.0},
        {"uint32 max", Make<UInt32Number>(4294967295u), -1, 255, -1, 65535, -1, 4294967295u, -1L,
         4294967295UL, 4294967295LL, 4294967295ULL, 4294967296.0f, 4294967295.0},
        {"long 2^32+5 is the 32-bit 5", Make<LongNumber>(4294967301L), 5, 5, 5, 5, 5, 5u, 5L, 5UL, 5LL, 5ULL,
         5.0f, 5.0},
        {"long 2^31 is the 32-bit minimum", Make<LongNumber>(2147483648L), 0, 0, 0, 0, Limits<int>::min(),
         2147483648u, -2147483648L, 2147483648UL, -2147483648LL, 18446744071562067968ULL, -2147483648.0f,
         -2147483648.0},
        {"long -1", Make<LongNumber>(-1L), -1, 255, -1, 65535, -1, 4294967295u, -1L, 4294967295UL, -1LL,
         kU64Max, -1.0f, -1.0},
        {"unsigned long 2^32+5 is the 32-bit 5", Make<ULongNumber>(4294967301UL), 5, 5, 5, 5, 5, 5u, 5L, 5UL,
         5LL, 5ULL, 5.0f, 5.0},
        {"unsigned long max is the 32-bit max", Make<ULongNumber>(Limits<unsigned long>::max()), -1, 255, -1,
         65535, -1, 4294967295u, -1L, 4294967295UL, 4294967295LL, 4294967295ULL, 4294967296.0f, 4294967295.0},
        {"int64 2^40+3", Make<Int64Number>(1099511627779LL), 3, 3, 3, 3, 3, 3u, 3L, 3UL, 1099511627779LL,
         1099511627779ULL, 1099511627776.0f, 1099511627779.0},
        {"int64 min", Make<Int64Number>(Limits<long long>::min()), 0, 0, 0, 0, 0, 0u, 0L, 0UL,
         Limits<long long>::min(), 9223372036854775808ULL, -9223372036854775808.0f, -kTwo63},
        {"uint64 max rounds up in floating point", Make<UInt64Number>(kU64Max), -1, 255, -1, 65535, -1,
         4294967295u, -1L, 4294967295UL, -1LL, kU64Max, 18446744073709551616.0f, kTwo64},
        {"uint64 2^63 stays positive", Make<UInt64Number>(9223372036854775808ULL), 0, 0, 0, 0, 0, 0u, 0L, 0UL,
         Limits<long long>::min(), 9223372036854775808ULL, 9223372036854775808.0f, kTwo63},
        {"float -2.7 truncates toward zero", Make<FloatNumber>(-2.7f), -2, 0, -2, 0, -2, 0u, -2L, 0UL, -2LL,
         0ULL, -2.7f, static_cast<double>(-2.7f)},
        {"float 300.5 saturates the narrow widths", Make<FloatNumber>(300.5f), 127, 255, 300, 300, 300, 300u,
         300L, 300UL, 300LL, 300ULL, 300.5f, 300.5},
        {"float 2^31 saturates int32 and fits uint32", Make<FloatNumber>(2147483648.0f), 127, 255, 32767,
         65535, Limits<int>::max(), 2147483648u, 2147483647L, 2147483648UL, 2147483648LL, 2147483648ULL,
         2147483648.0f, 2147483648.0},
        {"float NaN gives 0", Make<FloatNumber>(kFloatNaN), 0, 0, 0, 0, 0, 0u, 0L, 0UL, 0LL, 0ULL, kFloatNaN,
         kDoubleNaN},
        {"float +inf saturates", Make<FloatNumber>(kFloatInf), 127, 255, 32767, 65535, Limits<int>::max(),
         Limits<unsigned int>::max(), 2147483647L, 4294967295UL, Limits<long long>::max(), kU64Max, kFloatInf,
         kDoubleInf},
        {"float -inf saturates", Make<FloatNumber>(-kFloatInf), -128, 0, -32768, 0, Limits<int>::min(), 0u,
         -2147483648L, 0UL, Limits<long long>::min(), 0ULL, -kFloatInf, -kDoubleInf},
        {"double 2^63 converts to uint64 exactly", Make<DoubleNumber>(kTwo63), 127, 255, 32767, 65535,
         Limits<int>::max(), Limits<unsigned int>::max(), 2147483647L, 4294967295UL, Limits<long long>::max(),
         9223372036854775808ULL, 9223372036854775808.0f, kTwo63},
        {"double below 2^63 converts to int64 exactly", Make<DoubleNumber>(9223372036854774784.0), 127, 255,
         32767, 65535, Limits<int>::max(), Limits<unsigned int>::max(), 2147483647L, 4294967295UL,
         9223372036854774784LL, 9223372036854774784ULL, 9223372036854775808.0f, 9223372036854774784.0},
        {"double 2^64 saturates uint64", Make<DoubleNumber>(kTwo64), 127, 255, 32767, 65535,
         Limits<int>::max(), Limits<unsigned int>::max(), 2147483647L, 4294967295UL, Limits<long long>::max(),
         kU64Max, 18446744073709551616.0f, kTwo64},
        {"double 1e10 saturates the 32-bit longs", Make<DoubleNumber>(1e10), 127, 255, 32767, 65535,
         Limits<int>::max(), Limits<unsigned int>::max(), 2147483647L, 4294967295UL, 10000000000LL,
         10000000000ULL, 1e10f, 1e10},
        {"double -1e20 saturates every integer", Make<DoubleNumber>(-1e20), -128, 0, -32768, 0,
         Limits<int>::min(), 0u, -2147483648L, 0UL, Limits<long long>::min(), 0ULL, -1e20f, -1e20},
        {"double 4294967295.9 truncates below the bound", Make<DoubleNumber>(4294967295.9), 127, 255, 32767,
         65535, Limits<int>::max(), 4294967295u, 2147483647L, 4294967295UL, 4294967295LL, 4294967295ULL,
         4294967296.0f, 4294967295.9},
        {"double -0.99 truncates to 0", Make<DoubleNumber>(-0.99), 0, 0, 0, 0, 0, 0u, 0L, 0UL, 0LL, 0ULL,
         -0.99f, -0.99},
        {"double -0.0 keeps its sign in floating point", Make<DoubleNumber>(-0.0), 0, 0, 0, 0, 0, 0u, 0L, 0UL,
         0LL, 0ULL, -0.0f, -0.0},
        {"double NaN gives 0", Make<DoubleNumber>(kDoubleNaN), 0, 0, 0, 0, 0, 0u, 0L, 0UL, 0LL, 0ULL,
         kFloatNaN, kDoubleNaN},
    };
    for (const ConversionCase& c : cases)
    {
        // The assertions below run on the same source lines for each row, so the trace is what
        // tells which row failed.
        SCOPED_TRACE(c.name);
        const Number& n = *c.number;
        // T is deduced from both arguments, so these calls compile only if the conversion returns
        // exactly the type of the field. A ToLong that returned int would be rejected against the
        // long field.
        ExpectSameValue(c.i8, n.ToInt8(), "ToInt8");
        ExpectSameValue(c.u8, n.ToUInt8(), "ToUInt8");
        ExpectSameValue(c.i16, n.ToInt16(), "ToInt16");
        ExpectSameValue(c.u16, n.ToUInt16(), "ToUInt16");
        ExpectSameValue(c.i32, n.ToInt32(), "ToInt32");
        ExpectSameValue(c.u32, n.ToUInt32(), "ToUInt32");
        ExpectSameValue(c.l, n.ToLong(), "ToLong");
        ExpectSameValue(c.ul, n.ToULong(), "ToULong");
        ExpectSameValue(c.i64, n.ToInt64(), "ToInt64");
        ExpectSameValue(c.u64, n.ToUInt64(), "ToUInt64");
        ExpectSameValue(c.f, n.ToFloat(), "ToFloat");
        ExpectSameValue(c.d, n.ToDouble(), "ToDouble");
    }
}

// A pair of numbers and the result seen from a. Two tests share the type, one feeding it to
// CompareNumber and the other to Compare, so the same pair may carry different expectations in
// each.
struct CompareCase
{
    const char* name;
    std::shared_ptr<Number> a;
    std::shared_ptr<Number> b;
    // Exactly -1, 0 or 1. The tests compare for equality, so a result such as 256 from subtracting
    // 44 from 300 would fail.
    std::int32_t expected;
};

// Integers are compared by mathematical value, not by bit pattern: int8 -1 and uint8 255 share the
// byte 0xFF, yet the first is smaller. The long classes take part with their 32-bit value, so
// unsigned long max counts as 4294967295 and is below int64 2^32.
TEST(NumberTest, CompareNumberComparesValuesAcrossClasses)
{
    // With a float and an integer the comparison is done in float, where 2^24 + 1 rounds to 2^24
    // and the two are equal. With a double on either side it is done in double, which still
    // separates those two but rounds 2^53 + 1 to 2^53. The NaN rows expect 0, even against
    // infinity, so 0 does not prove that two values are equal.
    const CompareCase cases[] = {
        {"short 300 against uint8 44", Make<Int16Number>(300), Make<UInt8Number>(44), 1},
        {"int8 -1 against uint8 255", Make<Int8Number>(-1), Make<UInt8Number>(255), -1},
        {"uint32 3000000000 against int 5", Make<UInt32Number>(3000000000u), Make<Int32Number>(5), 1},
        {"uint32 3000000000 against int -5", Make<UInt32Number>(3000000000u), Make<Int32Number>(-5), 1},
        {"uint64 max against int64 -1", Make<UInt64Number>(kU64Max), Make<Int64Number>(-1), 1},
        {"uint64 2^63 against int64 max", Make<UInt64Number>(9223372036854775808ULL),
         Make<Int64Number>(Limits<long long>::max()), 1},
        {"int64 -1 against uint8 0", Make<Int64Number>(-1), Make<UInt8Number>(0), -1},
        {"int 3 against float 3.5", Make<Int32Number>(3), Make<FloatNumber>(3.5f), -1},
        {"int 5 against long 5", Make<Int32Number>(5), Make<LongNumber>(5L), 0},
        {"long 2^32+5 against int 5", Make<LongNumber>(4294967301L), Make<Int32Number>(5), 0},
        {"long -1 against unsigned long 2^32-1", Make<LongNumber>(-1L), Make<ULongNumber>(4294967295UL), -1},
        {"unsigned long max against uint32 max", Make<ULongNumber>(Limits<unsigned long>::max()),
         Make<UInt32Number>(4294967295u), 0},
        {"unsigned long max against int64 2^32", Make<ULongNumber>(Limits<unsigned long>::max()),
         Make<Int64Number>(4294967296LL), -1},
        {"float 0.1 against double 0.1 in double", Make<FloatNumber>(0.1f), Make<DoubleNumber>(0.1), 1},
        {"double 1e-50 against float 0 in double", Make<DoubleNumber>(1e-50), Make<FloatNumber>(0.0f), 1},
        {"int 2^24+1 against double 2^24 in double", Make<Int32Number>(16777217),
         Make<DoubleNumber>(16777216.0), 1},
        {"int 2^24+1 against float 2^24 in float", Make<Int32Number>(16777217),
         Make<FloatNumber>(16777216.0f), 0},
        {"double 1e300 against float max", Make<DoubleNumber>(1e300), Make<FloatNumber>(Limits<float>::max()),
         1},
        {"int 2^31-1 against float 2^31 in float", Make<Int32Number>(Limits<int>::max()),
         Make<FloatNumber>(2147483648.0f), 0},
        {"int64 2^53+1 against double 2^53 in double", Make<Int64Number>(9007199254740993LL),
         Make<DoubleNumber>(9007199254740992.0), 0},
        {"double -0.0 against int 0", Make<DoubleNumber>(-0.0), Make<Int32Number>(0), 0},
        {"double inf against uint64 max", Make<DoubleNumber>(kDoubleInf), Make<UInt64Number>(kU64Max), 1},
        {"double NaN against int 0", Make<DoubleNumber>(kDoubleNaN), Make<Int32Number>(0), 0},
        {"double NaN against double inf", Make<DoubleNumber>(kDoubleNaN), Make<DoubleNumber>(kDoubleInf), 0},
        {"float NaN against float NaN", Make<FloatNumber>(kFloatNaN), Make<FloatNumber>(kFloatNaN), 0},
        {"uint16 65535 against int16 -1", Make<UInt16Number>(65535), Make<Int16Number>(-1), 1},
    };
    for (const CompareCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->CompareNumber(*c.b), c.expected);
        // Swapping the operands must flip the sign, which catches a conversion that depends on
        // which side a value stands. Where 0 is expected it must be 0 both ways.
        EXPECT_EQ(c.b->CompareNumber(*c.a), -c.expected);
    }
}

TEST(NumberTest, CompareOrdersOneClassByValueAndClassesByMetaClass)
{
    // Unlike CompareNumber, Compare must give NaN a definite place: equal to NaN and above the
    // other values, so NaN against infinity is 1 here and 0 there. The long rows work on the
    // 32-bit value: 2^31 reads as -2147483648 and is below 0, and unsigned 2^32 reads as 0.
    const CompareCase sameClass[] = {
        {"int 5 against int 7", Make<Int32Number>(5), Make<Int32Number>(7), -1},
        {"int 5 against int 5", Make<Int32Number>(5), Make<Int32Number>(5), 0},
        {"int8 -1 against int8 1", Make<Int8Number>(-1), Make<Int8Number>(1), -1},
        {"uint64 max against uint64 0", Make<UInt64Number>(kU64Max), Make<UInt64Number>(0), 1},
        {"long 2^32+5 against long 5", Make<LongNumber>(4294967301L), Make<LongNumber>(5L), 0},
        {"long 2^31 against long 0 is negative", Make<LongNumber>(2147483648L), Make<LongNumber>(0L), -1},
        {"unsigned long 2^32 against unsigned long 0", Make<ULongNumber>(4294967296UL),
         Make<ULongNumber>(0UL), 0},
        {"float NaN against float NaN", Make<FloatNumber>(kFloatNaN), Make<FloatNumber>(kFloatNaN), 0},
        {"float NaN after float 1", Make<FloatNumber>(kFloatNaN), Make<FloatNumber>(1.0f), 1},
        {"float NaN after float inf", Make<FloatNumber>(kFloatNaN), Make<FloatNumber>(kFloatInf), 1},
        {"double NaN after double -inf", Make<DoubleNumber>(kDoubleNaN), Make<DoubleNumber>(-kDoubleInf), 1},
        {"float -0.0 equals 0.0", Make<FloatNumber>(-0.0f), Make<FloatNumber>(0.0f), 0},
        {"double -0.0 equals 0.0", Make<DoubleNumber>(-0.0), Make<DoubleNumber>(0.0), 0},
        {"double -inf before -1e308", Make<DoubleNumber>(-kDoubleInf), Make<DoubleNumber>(-1e308), -1},
    };
    for (const CompareCase& c : sameClass)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->Compare(*c.b), c.expected);
        EXPECT_EQ(c.b->Compare(*c.a), -c.expected);
        // An object must equal itself, also when it holds NaN, for which a plain == on the values
        // would say no.
        EXPECT_EQ(c.a->Compare(*c.a), 0);
    }

    // Equal values of different classes are different objects, in metaclass order.
    const auto intFive = Make<Int32Number>(5);
    const auto longFive = Make<LongNumber>(5L);
    // The order of two metaclasses is asked for at run time instead of being written down as -1 or
    // 1, so the checks below hold whichever of them comes first.
    const std::int32_t byClass = CompareAddresses(intFive->GetMetaClass(), longFive->GetMetaClass());
    // With 0 here the two directions below would expect the same result and prove nothing about
    // the order, so the test stops.
    ASSERT_NE(byClass, 0);
    EXPECT_EQ(intFive->Compare(*longFive), byClass);
    EXPECT_EQ(longFive->Compare(*intFive), -byClass);
    EXPECT_EQ(intFive->CompareNumber(*longFive), 0);
    // -100 gives the same result as 5 did above, so the value has no say once the classes differ.
    EXPECT_EQ(Make<Int32Number>(-100)->Compare(*longFive), byClass);
}

// Checks the chain of three metaclasses behind one number class: N itself, its base NumberT<T>,
// and Number above that. The ASSERT lines leave only this helper, so after a failed one the caller
// still goes on to the next class.
template <class N>
void ExpectNumberClass(const std::string& plainName, std::int32_t typeIndex, std::int32_t classId)
{
    using T = decltype(N::m_value);
    SCOPED_TRACE(plainName);
    const MetaClass* impl = MetaClassT<N>::GetInstance();
    const MetaClass* typed = MetaClassT<NumberT<T>>::GetInstance();
    const MetaClass* number = MetaClassT<Number>::GetInstance();

    EXPECT_EQ(MetaClass::FindByClassId(classId), impl);
    // The registered name of a concrete number class is its class id as decimal text, for example
    // "-5" for Int32Number.
    EXPECT_EQ(impl->GetName(), std::to_string(classId));
    EXPECT_EQ(impl->GetClassId(), classId);
    EXPECT_EQ(impl->GetDisplayName(), "NumberImpl");
    // The size is asserted before element 0 is read, since indexing an empty list would be
    // undefined.
    ASSERT_EQ(impl->GetBases().size(), 1u);
    EXPECT_EQ(impl->GetBases()[0].metaClass, typed);
    // With offset 0 a pointer to N can be used unchanged as a pointer to the NumberT<T> part. The
    // accessor check near the end of this function relies on that.
    EXPECT_EQ(impl->GetBases()[0].offset, 0);
    // m_value is described by NumberT<T>, so N has no property of its own. FindProperty on N must
    // still reach it through the base, which is checked further down.
    EXPECT_TRUE(impl->GetProperties().empty());
    EXPECT_EQ(N::kTypeIndex, typeIndex);
    EXPECT_EQ(N::kClassId, classId);

    const std::string typedName = "nolva::net::object::NumberT<" + plainName + ">";
    EXPECT_EQ(typed->GetName(), typedName);
    // NumberT<T> gets its id by hashing its full name, whereas N has a fixed one. Renaming the
    // namespace would change this id.
    EXPECT_EQ(typed->GetClassId(), SuperFastHash(typedName));
    EXPECT_EQ(MetaClass::FindByClassId(typed->GetClassId()), typed);
    EXPECT_EQ(typed->GetDisplayName(), "NumberT");
    ASSERT_EQ(typed->GetBases().size(), 1u);
    EXPECT_EQ(typed->GetBases()[0].metaClass, number);
    ASSERT_EQ(typed->GetProperties().size(), 1u);
    const Property& value = *typed->GetProperties()[0];
    EXPECT_EQ(value.GetName(), "m_value");
    EXPECT_EQ(value.GetValueMetaClass(), MetaClassT<T>::GetInstance());
    EXPECT_EQ(value.GetValueMetaClass()->GetName(), plainName);
    EXPECT_EQ(impl->FindProperty("m_value"), &value);
    // CreateInstance returns null for the intermediate class. Only N can be created through its
    // metaclass.
    EXPECT_EQ(typed->CreateInstance(), nullptr);

    // CreateInstance returns an untyped pointer and leaves ownership to the caller. The cast makes
    // no adjustment, so it must name exactly the class the metaclass describes, and unique_ptr
    // then deletes it as that type.
    std::unique_ptr<N> created(static_cast<N*>(impl->CreateInstance()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_value, T{});
    EXPECT_EQ(created->GetNumberType(), typeIndex);
    EXPECT_EQ(created->GetMetaClass(), impl);
    EXPECT_EQ(created->GetValuePointer(), &created->m_value);
    // The property belongs to NumberT<T> but is given the address of an N, which works because the
    // base offset is 0.
    EXPECT_EQ(value.GetAccessor()->GetPointer(created.get()), &created->m_value);
    EXPECT_TRUE(created->IsInstanceOf(typed));
    EXPECT_TRUE(created->IsInstanceOf(number));
}

// Type indexes run from 0 to 11 and the class id is always -(index + 1): int has index 4 and id
// -5. The pairs are written out as constants, so reordering the classes cannot pass unnoticed.
TEST(NumberTest, TwelveNumberClassesHaveFixedIdsAndTypeIndexes)
{
    ExpectNumberClass<Int8Number>("int8_t", 0, -1);
    ExpectNumberClass<UInt8Number>("uint8_t", 1, -2);
    ExpectNumberClass<Int16Number>("short", 2, -3);
    ExpectNumberClass<UInt16Number>("unsigned short", 3, -4);
    ExpectNumberClass<Int32Number>("int", 4, -5);
    ExpectNumberClass<UInt32Number>("unsigned int", 5, -6);
    // long is a class of its own between the int and long long pairs, although its value is
    // treated as 32 bits wide.
    ExpectNumberClass<LongNumber>("long", 6, -7);
    ExpectNumberClass<ULongNumber>("unsigned long", 7, -8);
    ExpectNumberClass<Int64Number>("long long", 8, -9);
    ExpectNumberClass<UInt64Number>("unsigned long long", 9, -10);
    ExpectNumberClass<FloatNumber>("float", 10, -11);
    ExpectNumberClass<DoubleNumber>("double", 11, -12);

    const MetaClass* number = MetaClassT<Number>::GetInstance();
    EXPECT_EQ(number->GetName(), "nolva::net::object::Number");
    EXPECT_EQ(number->GetClassId(), SuperFastHash("nolva::net::object::Number"));
    EXPECT_EQ(MetaClass::FindByClassId(number->GetClassId()), number);
    EXPECT_EQ(number->GetDisplayName(), "Number");
    ASSERT_EQ(number->GetBases().size(), 1u);
    EXPECT_EQ(number->GetBases()[0].metaClass, MetaClassT<Object>::GetInstance());
    EXPECT_TRUE(number->GetProperties().empty());
    // Like NumberT<T>, Number has a metaclass that can be looked up but creates nothing.
    EXPECT_EQ(number->CreateInstance(), nullptr);
}

// NumberT<bool> and NumberT<std::string> have no concrete class in the list above, yet their
// metaclasses must exist with a name and an id so that a type can be tested against them. Creating
// an instance gives null.
TEST(NumberTest, TypeTestMetaClassesExistForTypesWithoutNumbers)
{
    const MetaClass* boolean = MetaClassT<NumberT<bool>>::GetInstance();
    EXPECT_EQ(boolean->GetName(), "nolva::net::object::NumberT<bool>");
    ASSERT_EQ(boolean->GetProperties().size(), 1u);
    EXPECT_EQ(boolean->GetProperties()[0]->GetValueMetaClass(), MetaClassT<bool>::GetInstance());
    EXPECT_EQ(boolean->CreateInstance(), nullptr);

    const MetaClass* text = MetaClassT<NumberT<std::string>>::GetInstance();
    EXPECT_EQ(text->GetName(), "nolva::net::object::NumberT<std::string>");
    // The lookup goes by the hash of the name, which shows that the metaclass is registered and
    // not merely returned by GetInstance.
    EXPECT_EQ(MetaClass::FindByClassId(SuperFastHash(text->GetName())), text);
    EXPECT_EQ(text->CreateInstance(), nullptr);
}

} // namespace
} // namespace nolva::net::object
