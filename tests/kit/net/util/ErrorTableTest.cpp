// The error table that every area makes from its code list: lookup by code across holes and the ends of the
// range, and the order check each definition asserts at compile time.
#include "net/util/ErrorTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace nolva::net::util
{
namespace
{

// The list is written once and expanded twice, into the enumerators and into the table rows, so
// that the two can't drift apart. The codes include a negative one and leave holes, -4 to 6 and 8,
// for the lookups to miss.
#define NOLVA_TEST_ERROR_CODES(X)                                                                            \
    X(First, -5, "The first")                                                                                \
    X(Second, 7, "The second")                                                                               \
    X(Third, 9, "The third")

enum TestErrorCode : std::int32_t
{
    NOLVA_TEST_ERROR_CODES(NOLVA_ERROR_ENUMERATOR)
};

// Turns one list entry into a row: #name makes the quoted enumerator name, and the trailing comma
// separates the rows inside the braces of to_array, which counts them.
#define NOLVA_TEST_ROW(name, code, sentence) ErrorTableEntry{code, "TestErrorCode::" #name, sentence},
constexpr ErrorTable kTable{std::to_array({NOLVA_TEST_ERROR_CODES(NOLVA_TEST_ROW)})};
#undef NOLVA_TEST_ROW
static_assert(kTable.IsStrictlyAscending());
// Being a static_assert, this also proves that the lookup works at compile time, for a code that
// exists and for the hole at 8.
static_assert(kTable.GetName(Second) != nullptr && kTable.GetName(8) == nullptr);

TEST(ErrorTableTest, FindsEveryRowByItsCodeAndNothingBetweenOrBeyond)
{
    struct Case
    {
        std::int32_t code;
        const char* name;
        std::string message;
    };
    // Unknown codes probe one step beyond each end (-6 and 10), the holes (0 and 8) and the limits
    // of the type. An unknown code has no name but still gets a message with its number, and the
    // smallest value must print correctly although its positive counterpart doesn't fit in 32
    // bits.
    const Case cases[] = {
        {First, "TestErrorCode::First", "The first"},
        {Second, "TestErrorCode::Second", "The second"},
        {Third, "TestErrorCode::Third", "The third"},
        {-6, nullptr, "Unknown error: -6"},
        {0, nullptr, "Unknown error: 0"},
        {8, nullptr, "Unknown error: 8"},
        {10, nullptr, "Unknown error: 10"},
        {std::numeric_limits<std::int32_t>::min(), nullptr, "Unknown error: -2147483648"},
        {std::numeric_limits<std::int32_t>::max(), nullptr, "Unknown error: 2147483647"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        if (c.name == nullptr)
        {
            EXPECT_EQ(kTable.GetName(c.code), nullptr);
        }
        else
        {
            EXPECT_STREQ(kTable.GetName(c.code), c.name);
        }
        EXPECT_EQ(kTable.GetMessage(c.code), c.message);
    }
}

TEST(ErrorTableTest, TheOrderCheckRefusesARepeatedOrFallingCode)
{
    struct Case
    {
        const char* name;
        std::array<ErrorTableEntry, 3> rows;
        bool ascending;
    };
    // The order has to be strict: 1, 2, 2 is refused as well as 1, 3, 2, while the gap from 2 to 5
    // is fine.
    const Case cases[] = {
        {"ascending with a hole", {{{1, "A", "a"}, {2, "B", "b"}, {5, "C", "c"}}}, true},
        {"a code twice", {{{1, "A", "a"}, {2, "B", "b"}, {2, "C", "c"}}}, false},
        {"a falling code", {{{1, "A", "a"}, {3, "B", "b"}, {2, "C", "c"}}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorTable(c.rows).IsStrictlyAscending(), c.ascending);
    }
    // With no rows there is no pair out of order, so an empty table counts as ascending, and a
    // lookup in it finds nothing.
    EXPECT_TRUE(ErrorTable(std::array<ErrorTableEntry, 0>{}).IsStrictlyAscending());
    EXPECT_EQ(ErrorTable(std::array<ErrorTableEntry, 0>{}).GetName(0), nullptr);
}

} // namespace
} // namespace nolva::net::util
