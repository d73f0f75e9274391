// Conditions evaluated by the record store over the five standard records: every operator, numbers of
// mixed widths and kinds, texts, bools, identifiers, nulls, text patterns, field-to-field comparisons and
// nested junctions, each as the set of keys a search returns; then the conditions the store refuses.
#include "StoreTestSupport.h"

#include "client/core/UserUID.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/ParameterFailureMessage.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/GreaterThan.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/LessThan.h"
#include "client/core/model/manager/filter/Like.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/NotLike.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/Value.h"

#include <limits>

namespace nolva::devserver::store::test
{
namespace
{

using filter::ConditionVector;
using filter::TextFilter;
using filter::TextFilterType;
using ConditionPtr = std::shared_ptr<filter::Condition>;

// Names a model field for the right side of a comparison or for conditions built by hand; the
// builder started by Where makes its own left side. The name is not checked here: an unknown one
// such as "nope" is refused by the store with code 6.
std::shared_ptr<filter::Field> FieldOf(const std::string& name)
{
    return std::make_shared<filter::Field>(name);
}

// Wraps a constant as an operand for a comparison constructed without the builder. The refusal
// table needs this for an Equals whose field is null, which Where cannot express.
std::shared_ptr<filter::Value> ValueOf(ObjectPtr value)
{
    return std::make_shared<filter::Value>(std::move(value));
}

// A piece that must appear exactly as written. A percent sign in it stands for itself: the pattern
// g, any text, % selects only record 3, whose name really ends in that sign.
std::shared_ptr<TextFilter> Lit(const std::string& text)
{
    return std::make_shared<TextFilter>(TextFilterType::Literal, text);
}

// A gap of zero or more characters. It may be empty: the pattern holding just this piece also
// selects record 4, whose name is the empty text.
std::shared_ptr<TextFilter> Any() { return std::make_shared<TextFilter>(TextFilterType::AnyText, ""); }

// Builds the Like directly, so a test can give piece lists that Contains, StartsWith and EndsWith
// do not produce: an empty list, two literals in a row, several gaps, a null entry or a filter of
// an unknown type.
ConditionPtr LikeOf(const std::string& field, filter::TextFilterList filters)
{
    return std::make_shared<filter::Like>(FieldOf(field), std::move(filters));
}

// Same inputs as LikeOf with the result negated. With the pieces any, "a", any it leaves record 4
// alone, because the other four names contain an "a".
ConditionPtr NotLikeOf(const std::string& field, filter::TextFilterList filters)
{
    auto notLike = std::make_shared<filter::NotLike>();
    notLike->m_field = FieldOf(field);
    notLike->m_textFilters = std::move(filters);
    return notLike;
}

// Passes the list on unchecked, since both edge cases are tested: an empty And holds for each
// record, while a null entry inside the list is refused with code 8. That differs from a null
// condition at the top, which means no filter at all.
ConditionPtr AndOf(ConditionVector conditions)
{
    return std::make_shared<filter::And>(std::move(conditions));
}
// An empty Or holds for no record, the opposite of an empty And, so the two must not share one
// default result.
ConditionPtr OrOf(ConditionVector conditions) { return std::make_shared<filter::Or>(std::move(conditions)); }

// An identifier of the class the owner field holds, so it can be compared with owner both for
// equality and for order.
ObjectPtr Uid(long long id) { return std::make_shared<client::core::SharedUID>(id); }

// An identifier of a class other than owner's. Testing the two for equality is legal and simply
// false, so it selects nothing; ordering them has no meaning and is refused with code 7. The byte
// 7 resembles the owner id 7 on purpose: equal content must not make different classes equal.
ObjectPtr UserUid() { return std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{7}); }

// One row of the table that both the search test and the count test walk, so a row added here is
// checked through both requests.
struct Case
{
    const char* name;
    // May be null, which selects all five records.
    ConditionPtr condition;
    // The keys a search must return, in ascending order. The count test uses only how many there
    // are.
    Keys expected;
};

// Each row assumes exactly the five standard records under keys 1 to 5, so a change to those
// records means working through the expected keys again.
std::vector<Case> Cases()
{
    using net::object::UInt64Number;
    using net::object::UInt8Number;
    // NaN is unequal to every number, itself included, and neither above nor below one. Equals and
    // GreaterThan therefore select nothing, while NotEquals selects all five records. A NotEquals
    // built from "below or above" would get this wrong.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Several rows pin results that a simple conversion would spoil. Turning a negative score into
    // an unsigned number would make it huge, so record 3 would no longer be below an unsigned 0.
    // The pattern "alp", any text, "pha" needs at least six characters, so "alpha" with five must
    // not match by sharing its "p". In the builder chain, level 2 gives records 2 and 4, score
    // above 1000 keeps 4, and Or name "alpha" adds 1; grouping the Or first would give only 4.
    return {
        {"no condition selects every record", nullptr, {1, 2, 3, 4, 5}},
        // Numbers by value, whatever the width and kind on either side.
        {"int field equals int", Where("level")->Equals(ToObject(2))->Build(), {2, 4}},
        {"int field equals double", Where("level")->Equals(ToObject(2.0))->Build(), {2, 4}},
        {"int field equals unsigned byte",
         Where("level")->Equals(std::make_shared<UInt8Number>(2))->Build(),
         {2, 4}},
        {"int field equals 2.5 matches nothing", Where("level")->Equals(ToObject(2.5))->Build(), {}},
        {"not equals", Where("level")->NotEquals(ToObject(2))->Build(), {1, 3, 5}},
        {"long long field above an int", Where("score")->GreaterThan(ToObject(150))->Build(), {2, 4}},
        {"long long past 32 bits", Where("score")->GreaterThanEquals(ToObject(3000000000LL))->Build(), {4}},
        {"long long against a double just below it",
         Where("score")->GreaterThan(ToObject(2999999999.5))->Build(),
         {4}},
        {"long long against an unsigned 64-bit constant",
         Where("score")->LessThan(std::make_shared<UInt64Number>(18446744073709551615ULL))->Build(),
         {1, 2, 3, 4, 5}},
        {"negative long long below an unsigned zero",
         Where("score")->LessThan(std::make_shared<UInt64Number>(0))->Build(),
         {3}},
        {"less than zero", Where("score")->LessThan(ToObject(0))->Build(), {3}},
        {"double field at most an int", Where("ratio")->LessThanEquals(ToObject(2))->Build(), {1, 2, 4}},
        {"double field at least a double", Where("ratio")->GreaterThanEquals(ToObject(3.0))->Build(), {3, 5}},
        {"equals NaN matches nothing", Where("ratio")->Equals(ToObject(nan))->Build(), {}},
        {"not equals NaN matches every record",
         Where("ratio")->NotEquals(ToObject(nan))->Build(),
         {1, 2, 3, 4, 5}},
        {"greater than NaN matches nothing", Where("ratio")->GreaterThan(ToObject(nan))->Build(), {}},
        {"between inclusive", Where("level")->BetweenInclusive(ToObject(2), ToObject(3))->Build(), {2, 3, 4}},
        {"between exclusive", Where("level")->BetweenExclusive(ToObject(1), ToObject(3))->Build(), {2, 4}},
        // Field to field, as the builders make it and as a Value holding a Field.
        {"double field equals int field", Where("ratio")->EqualsField(FieldOf("level"))->Build(), {2, 3, 5}},
        {"long long field equals int field", Where("score")->EqualsField(FieldOf("level"))->Build(), {5}},
        {"int field above double field", Where("level")->GreaterThanField(FieldOf("ratio"))->Build(), {1, 4}},
        {"a Value holding a Field names that field",
         Where("level")->GreaterThan(std::make_shared<filter::Field>("ratio"))->Build(),
         {1, 4}},
        {"field compared with itself",
         Where("name")->LessThanEqualsField(FieldOf("name"))->Build(),
         {1, 2, 3, 4, 5}},
        // Texts byte by byte, bools, identifiers.
        {"text equals", Where("name")->Equals(ToObject("beta"))->Build(), {2}},
        {"text below b", Where("name")->LessThan(ToObject("b"))->Build(), {1, 4, 5}},
        {"text above the empty text", Where("name")->GreaterThan(ToObject(""))->Build(), {1, 2, 3, 5}},
        {"text bytes compare unsigned",
         Where("name")->LessThan(ToObject("\xc3\xa9"))->Build(),
         {1, 2, 3, 4, 5}},
        {"field name with its m_ prefix", Where("m_name")->Equals(ToObject("beta"))->Build(), {2}},
        {"bool equals true", Where("active")->Equals(ToObject(true))->Build(), {1, 3, 5}},
        {"bool not equals true", Where("active")->NotEquals(ToObject(true))->Build(), {2, 4}},
        {"bool above false", Where("active")->GreaterThan(ToObject(false))->Build(), {1, 3, 5}},
        {"identifier equals", Where("owner")->Equals(Uid(7))->Build(), {1, 4}},
        {"identifier above", Where("owner")->GreaterThan(Uid(7))->Build(), {3}},
        {"identifier equals one of another class", Where("owner")->Equals(UserUid())->Build(), {}},
        {"identifier not equals skips null owners", Where("owner")->NotEquals(Uid(7))->Build(), {3}},
        // Null: an empty member, and a constant holding nothing.
        {"is null", Where("owner")->IsNull()->Build(), {2, 5}},
        {"is not null", Where("owner")->IsNotNull()->Build(), {1, 3, 4}},
        {"a plain member is never null", Where("level")->IsNull()->Build(), {}},
        {"a container is never null", Where("tags")->IsNotNull()->Build(), {1, 2, 3, 4, 5}},
        {"equals a null constant matches nothing", Where("level")->Equals(nullptr)->Build(), {}},
        {"not equals a null constant matches nothing", Where("level")->NotEquals(nullptr)->Build(), {}},
        // A member holding any object, compared by what it holds.
        {"object member above an int", Where("extra")->GreaterThan(ToObject(2))->Build(), {1, 2, 4}},
        {"object member equals a double", Where("extra")->Equals(ToObject(5.0))->Build(), {1}},
        {"object member is null", Where("extra")->IsNull()->Build(), {3, 5}},
        // Text patterns: literal pieces never hold wildcards.
        {"contains", Where("name")->Contains("a")->Build(), {1, 2, 3, 5}},
        {"starts with", Where("name")->StartsWith("al")->Build(), {1, 5}},
        {"ends with a literal percent sign", Where("name")->EndsWith("%")->Build(), {3}},
        {"contains a literal underscore", Where("name")->Contains("_")->Build(), {5}},
        {"starts with the empty text matches every text",
         Where("name")->StartsWith("")->Build(),
         {1, 2, 3, 4, 5}},
        {"the empty pattern matches the empty text", LikeOf("name", {}), {4}},
        {"one literal is the whole text", LikeOf("name", {Lit("alpha")}), {1}},
        {"two literals in a row are one", LikeOf("name", {Lit("al"), Lit("pha")}), {1}},
        {"any text alone", LikeOf("name", {Any()}), {1, 2, 3, 4, 5}},
        {"gaps between pieces", LikeOf("name", {Any(), Lit("a"), Any(), Lit("a")}), {1, 5}},
        {"first and last piece do not overlap", LikeOf("name", {Lit("alp"), Any(), Lit("pha")}), {}},
        {"literal, gap, literal", LikeOf("name", {Lit("g"), Any(), Lit("%")}), {3}},
        {"case matters", Where("name")->Contains("A")->Build(), {}},
        {"not like", NotLikeOf("name", {Any(), Lit("a"), Any()}), {4}},
        // Junctions.
        {"empty And selects every record", AndOf({}), {1, 2, 3, 4, 5}},
        {"empty Or selects nothing", OrOf({}), {}},
        {"builder: a And b Or c",
         Where("level")
             ->Equals(ToObject(2))
             ->And()
             ->Where("score")
             ->GreaterThan(ToObject(1000))
             ->Or()
             ->Where("name")
             ->Equals(ToObject("alpha"))
             ->Build(),
         {1, 4}},
        {"Or of an And",
         OrOf({Where("level")->Equals(ToObject(1))->Build(),
               AndOf({Where("active")->Equals(ToObject(true))->Build(),
                      Where("score")->LessThan(ToObject(10))->Build()})}),
         {1, 3, 5}},
        {"And of Ors",
         AndOf({OrOf({Where("level")->Equals(ToObject(2))->Build(),
                      Where("level")->Equals(ToObject(3))->Build()}),
                OrOf({Where("owner")->IsNull()->Build(), Where("score")->LessThan(ToObject(0))->Build()})}),
         {2, 3}},
    };
}

// Checks which records are chosen, key by key; the count test repeats the table but would not
// notice a wrong record replacing a right one.
TEST_F(StoreTest, ConditionsSelectTheExpectedRecords)
{
    // Created once for the whole table, which works because the rows only read. A row that changed
    // a record would disturb those after it.
    CreateStandardRecords();
    for (const Case& c : Cases())
    {
        // All rows share one assertion, so the trace is what names the failing row. EXPECT rather
        // than ASSERT lets the remaining rows still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Search(c.condition), c.expected);
    }
}

// Runs the same rows through the count request, so the two operations cannot drift apart in how
// they read a condition.
TEST_F(StoreTest, CountUsesTheSameConditions)
{
    CreateStandardRecords();
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // A new request per row, so no condition is carried over from the row before.
        auto request = MakeRequest<message::GetCountMessage>();
        request->m_condition = c.condition;
        const auto response = As<message::GetCountResponse>(Send(m_store, request));
        // The next line reads through this pointer, so a wrong answer has to end the test here.
        ASSERT_NE(response, nullptr);
        // The size is unsigned; the cast makes the expected count a signed 64-bit number before
        // the comparison.
        EXPECT_EQ(response->m_count, static_cast<long long>(c.expected.size()));
    }
}

// A condition that must fail as a whole rather than select nothing. In the table below, 6 stands
// for a field the model lacks, 7 for kinds that cannot be compared, and 8 for a condition with a
// missing or unknown part.
struct Refusal
{
    const char* name;
    ConditionPtr condition;
    // Written as a positive number; Search reports the same failure negated.
    std::int32_t code;
};

// Rows here border on legal ones in Cases, and the pairs show where the line runs. An int field
// equal to a null constant matches nothing, but a container compared with null is code 7, so the
// kind of field counts even when the constant is null. A constant holding nothing is legal, but an
// absent operand is code 8.
std::vector<Refusal> Refusals()
{
    // The cast is needed because the row wants a type value that the store does not accept. The
    // text "x" plays no part: the type alone must cause code 8.
    auto unknownFilter = LikeOf("name", {std::make_shared<TextFilter>(static_cast<TextFilterType>(1), "x")});
    // The junction row puts the unknown field two levels down, in the second branch of an Or whose
    // first branch is valid. The failure must come up through both junctions instead of counting
    // as a branch that is merely false.
    return {
        {"a field the model lacks", Where("nope")->Equals(ToObject(1))->Build(), 6},
        {"a field the model lacks, deep in a junction",
         OrOf({Where("level")->Equals(ToObject(1))->Build(), AndOf({Where("nope")->IsNull()->Build()})}), 6},
        {"a right-hand field the model lacks", Where("level")->EqualsField(FieldOf("nope"))->Build(), 6},
        {"an empty field name", Where("")->IsNull()->Build(), 6},
        {"an int field and a text", Where("level")->Equals(ToObject("2"))->Build(), 7},
        {"a text field and a number", Where("name")->GreaterThan(ToObject(1))->Build(), 7},
        {"a bool field and a number", Where("active")->Equals(ToObject(1))->Build(), 7},
        {"an identifier field and a number", Where("owner")->Equals(ToObject(7))->Build(), 7},
        {"a text field and an int field", Where("name")->EqualsField(FieldOf("level"))->Build(), 7},
        {"a container compared", Where("tags")->Equals(ToObject(1))->Build(), 7},
        {"a container compared with null", Where("tags")->Equals(nullptr)->Build(), 7},
        {"like on an int field", Where("level")->Contains("1")->Build(), 7},
        {"an object member holding a number, compared with a text",
         Where("extra")->Equals(ToObject("x"))->Build(), 7},
        {"an object member holding a number, matched as text", LikeOf("extra", {Lit("5")}), 7},
        {"an identifier ordered against an identifier of another class",
         Where("owner")->GreaterThan(UserUid())->Build(), 7},
        {"a comparison without a right operand",
         std::make_shared<filter::Equals>(FieldOf("level"), std::shared_ptr<filter::ValueType>()), 8},
        {"a comparison without a field", std::make_shared<filter::Equals>(nullptr, ValueOf(ToObject(1))), 8},
        {"a null test without a field", std::make_shared<filter::IsNull>(nullptr), 8},
        {"an empty entry in an And", AndOf({Where("level")->IsNotNull()->Build(), nullptr}), 8},
        {"an unknown text filter type", unknownFilter, 8},
        {"an empty text filter", LikeOf("name", {nullptr}), 8},
    };
}

TEST_F(StoreTest, RefusedConditionsFailWithTheirCode)
{
    // The store must hold records here: some refusals, such as an object member holding a number
    // compared with a text, depend on what a record contains.
    CreateStandardRecords();
    for (const Refusal& r : Refusals())
    {
        SCOPED_TRACE(r.name);
        // A refused search shows up as one negative entry, such as -6 for an unknown field. Keys
        // start at 1, so it cannot be mistaken for a record, and comparing the whole set also
        // proves that no keys came along with it.
        EXPECT_EQ(Search(r.condition), Keys{-r.code});
        auto request = MakeRequest<message::GetCountMessage>();
        request->m_condition = r.condition;
        const ObjectPtr answer = Send(m_store, request);
        // Counting must refuse with the same code as searching; an answer of zero would hide the
        // mistake from the client.
        EXPECT_EQ(As<message::ParameterFailureMessage>(answer)->m_errorCode, r.code);
    }
}

// The kind of an object member is known per record only: a record holding another kind fails the request
// when it is reached, and a store without such a record answers.
TEST_F(StoreTest, ObjectMemberOfAnotherKindFailsWhenReached)
{
    // The request is reused for the second create with the same id, and the store still makes a
    // new record each time.
    auto request = MakeRequest<message::CreateMessage>();
    request->m_properties = {{"extra", ToObject(3)}};
    Send(m_store, request);
    const ConditionPtr aboveTwo = Where("extra")->GreaterThan(ToObject(2))->Build();
    // Record 1 holds 3, which is above 2, so the condition itself is valid and works while the
    // kinds agree.
    EXPECT_EQ(Search(aboveTwo), Keys{1});

    // Replaces the whole property map, so record 2 gets the text and nothing from the first
    // create.
    request->m_properties = {{"extra", ToObject("text")}};
    Send(m_store, request);
    // Record 1 still matches, yet its key is not returned: one record that cannot be compared
    // turns the whole answer into code 7 instead of a partial result.
    EXPECT_EQ(Search(aboveTwo), Keys{-7});
    // Nor do a number and an identifier.
    EXPECT_EQ(Search(Where("extra")->Equals(Uid(3))->Build()), Keys{-7});
}

} // namespace
} // namespace nolva::devserver::store::test
