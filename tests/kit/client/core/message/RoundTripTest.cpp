// Every query class and every CRUD class written and read back, as one table: the reading must give the
// same class, equal members (by Compare for the query classes) and the same bytes when written again.
#include "support/CrudTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace nolva::client::test
{
namespace
{

using namespace filter;
using net::object::BoolObject;
using net::object::DoubleNumber;
using net::object::Int32Number;
using net::object::StringObject;
using net::object::UInt8Number;

// Sends a table of sample objects through encode, decode and encode again. Cases builds the query
// samples by hand and appends those made by Layouts; each row says whether its object can be
// compared by value. The single test registers the CRUD classes before it reads anything, and its
// log capture spans the whole loop, so a warning from any row fails the test at the end.
struct RoundTripCase
{
    std::string name;
    ObjectPtr written;
    // Query objects compare by value; messages compare by identity, so their bytes stand in.
    bool comparable;
};

std::shared_ptr<Value> MakeValue(ObjectPtr value) { return std::make_shared<Value>(std::move(value)); }

std::shared_ptr<TextFilter> Literal(const std::string& text)
{
    return std::make_shared<TextFilter>(TextFilterType::Literal, text);
}

std::vector<RoundTripCase> Cases()
{
    // Several rows share this field and value; no row changes them, so the sharing does not link
    // the cases.
    const auto field = std::make_shared<Field>("level");
    const auto value = MakeValue(std::make_shared<Int32Number>(-7));
    auto notLike = std::make_shared<NotLike>();
    notLike->m_field = std::make_shared<Field>("name");
    // The null entry must come back as a null in the same place; dropping it would shorten the
    // list.
    notLike->m_textFilters = {Literal("x"), nullptr};
    // Operands vary by row: -7, 2.5, 200 as an unsigned byte (above the signed limit of 127), a
    // string, and a Field inside a Value. The Or row nests an And, so reading has to recurse, and
    // the enum value 7 must survive as a number.
    std::vector<RoundTripCase> cases = {
        {"Equals", std::make_shared<Equals>(field, value), true},
        {"NotEquals", std::make_shared<NotEquals>(field, std::make_shared<Field>("cap")), true},
        {"GreaterThan", std::make_shared<GreaterThan>(field, MakeValue(std::make_shared<DoubleNumber>(2.5))),
         true},
        {"GreaterThanEquals",
         std::make_shared<GreaterThanEquals>(field, MakeValue(std::make_shared<UInt8Number>(200))), true},
        {"LessThan", std::make_shared<LessThan>(field, MakeValue(std::make_shared<StringObject>("m"))), true},
        {"LessThanEquals",
         std::make_shared<LessThanEquals>(field, MakeValue(std::make_shared<Field>("other"))), true},
        {"IsNull", std::make_shared<IsNull>(field), true},
        {"IsNotNull", std::make_shared<IsNotNull>(field), true},
        {"Like",
         std::make_shared<Like>(field, TextFilterList{Literal("ab%_"), std::make_shared<TextFilter>(
                                                                           TextFilterType::AnyText, "")}),
         true},
        {"NotLike", notLike, true},
        {"And", std::make_shared<And>(ConditionVector{std::make_shared<IsNull>(field), nullptr}), true},
        {"Or",
         std::make_shared<Or>(
             ConditionVector{std::make_shared<IsNull>(field),
                             std::make_shared<And>(ConditionVector{std::make_shared<Equals>(field, value)})}),
         true},
        {"Field", std::make_shared<Field>("f\xc3\xa9"), true},
        {"Value", MakeValue(std::make_shared<BoolObject>(false)), true},
        {"TextFilter", Literal("t"), true},
        {"TextFilter of a type the client does not make",
         std::make_shared<TextFilter>(static_cast<TextFilterType>(7), "t"), true},
        {"Order", std::make_shared<Order>("score", OrderType::Descending), true},
    };
    for (const LayoutCase& layout : Layouts())
    {
        cases.push_back({layout.name, layout.make(), false});
    }
    return cases;
}

TEST(RoundTripTest, EveryQueryAndCrudClass)
{
    // Decode gets no expected class below, so the class must be found from the bytes, which needs
    // the registration first.
    RegisterCrudClasses();
    ::nolva::test::LogCapture log;
    for (const RoundTripCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Encode(c.written);
        const Decoded read = Decode(bytes);
        // ASSERT ends the whole test, not just this row, because the checks below dereference the
        // object.
        ASSERT_TRUE(read.ok) << ToHex(bytes);
        ASSERT_NE(read.object, nullptr);
        // Leftover bytes would mean that the reader stopped short of what the writer produced.
        EXPECT_EQ(read.remaining, 0u);
        EXPECT_EQ(read.object->GetMetaClass(), c.written->GetMetaClass());
        if (c.comparable)
        {
            EXPECT_EQ(read.object->Compare(*c.written), 0) << Show(read.object) << " vs " << Show(c.written);
        }
        // For rows that are not comparable this is the only check on the members; hex text keeps a
        // mismatch readable.
        EXPECT_EQ(ToHex(Encode(read.object)), ToHex(bytes));
    }
    // Lazily built metaclasses log their registration at DEBUG; nothing may warn.
    EXPECT_EQ(log.Count("(WARN )") + log.Count("(ERROR)"), 0u) << testing::PrintToString(log.Lines());
}

} // namespace
} // namespace nolva::client::test
