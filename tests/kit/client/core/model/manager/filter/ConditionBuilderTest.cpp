// The condition builders: And binds tighter than Or, each clause operation makes its one condition on the
// clause's field, and random chains agree with a small reference evaluator of the same precedence.
#include "support/QueryTestSupport.h"

#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace nolva::client::test
{
namespace
{

using namespace filter;
using filter::builder::ConditionBuilder;
using filter::builder::FieldClauseBuilder;
using net::object::Int32Number;

// A chain written as letters joined by '&' (And) and '|' (Or); letter x is the clause Where("x").Equals(i)
// with i its place in the alphabet.
std::shared_ptr<ConditionBuilder> Write(const std::string& chain)
{
    // The loop alternates between two stages: a letter uses the clause and yields a builder, an
    // operator uses the builder and yields the next clause. A chain must therefore start with a
    // letter, as builder is null until then, and have one operator between letters. For "a|b" the
    // steps are Where("a").Equals(0), Or(), Where("b").Equals(1).
    auto clause = ConditionBuilder::Create();
    std::shared_ptr<ConditionBuilder> builder;
    for (char c : chain)
    {
        if (c == '&')
        {
            clause = builder->And();
        }
        else if (c == '|')
        {
            clause = builder->Or();
        }
        else
        {
            builder = clause->Where(std::string(1, c))->Equals(std::make_shared<Int32Number>(c - 'a'));
        }
    }
    return builder;
}

// The tree with each single clause shown as its field's letter: "Or[a, And[b, c]]".
std::string Shape(const Condition* condition)
{
    // And and Or are both junctions, so one cast covers them and the display name tells them apart
    // in the text.
    if (const auto* junction = dynamic_cast<const JunctionCondition*>(condition))
    {
        std::string text;
        for (const auto& element : junction->m_conditions)
        {
            text += (text.empty() ? "" : ", ") + Shape(element.get());
        }
        return junction->GetMetaClass()->GetDisplayName() + "[" + text + "]";
    }
    // The value is left out, so only the field name identifies a clause. A null condition or
    // another kind, such as Like, goes on to Show.
    if (const auto* equals = dynamic_cast<const Equals*>(condition);
        equals != nullptr && equals->m_left != nullptr)
    {
        return equals->m_left->m_fieldName;
    }
    return Show(condition);
}

std::string Shape(const std::shared_ptr<Condition>& condition) { return Shape(condition.get()); }

struct PrecedenceCase
{
    std::string chain;
    std::string expected;
};

// Each expected text also fixes the nesting: "a&b&c" is one And of three, not an And inside an
// And. In "a|b&c" the And takes only b from the open Or, giving Or[a, And[b, c]], and a following
// "|d" returns to the outer Or as its third alternative.
TEST(ConditionBuilderTest, AndBindsTighterThanOr)
{
    const PrecedenceCase cases[] = {
        {"a", "a"},
        {"a&b", "And[a, b]"},
        {"a&b&c", "And[a, b, c]"},
        {"a|b", "Or[a, b]"},
        {"a|b|c", "Or[a, b, c]"},
        {"a&b|c", "Or[And[a, b], c]"},
        {"a|b&c", "Or[a, And[b, c]]"},
        {"a|b|c&d", "Or[a, b, And[c, d]]"},
        {"a&b|c&d", "Or[And[a, b], And[c, d]]"},
        {"a|b&c|d", "Or[a, And[b, c], d]"},
        {"a|b&c&d|e", "Or[a, And[b, c, d], e]"},
        {"a&b&c|d|e&f", "Or[And[a, b, c], d, And[e, f]]"},
    };
    for (const PrecedenceCase& c : cases)
    {
        SCOPED_TRACE(c.chain);
        EXPECT_EQ(Shape(Write(c.chain)->Build()), c.expected);
    }
}

TEST(ConditionBuilderTest, ASecondBuildReturnsTheSameCondition)
{
    for (const std::string chain : {"a", "a&b", "a|b", "a|b&c", "a&b|c", "a|b&c|d", "a&b|c&d"})
    {
        SCOPED_TRACE(chain);
        const auto builder = Write(chain);
        const auto first = builder->Build();
        // Taken as text before the second Build. Both results are the same object, so comparing
        // their shapes afterwards could not reveal that the second call had changed it.
        const std::string shape = Shape(first);
        const auto second = builder->Build();
        EXPECT_EQ(second, first);
        EXPECT_EQ(Shape(second), shape);
    }
}

// A lone clause must come back as the Equals itself, not as a junction of one element.
TEST(ConditionBuilderTest, OneClauseIsItsConditionUnwrapped)
{
    const auto value = std::make_shared<Int32Number>(4);
    const auto built = ConditionBuilder::Create()->Where("level")->Equals(value)->Build();
    const auto* equals = dynamic_cast<const Equals*>(built.get());
    ASSERT_NE(equals, nullptr);
    ASSERT_NE(equals->m_left, nullptr);
    EXPECT_EQ(equals->m_left->m_fieldName, "level");
    const auto* right = dynamic_cast<const Value*>(equals->m_right.get());
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->m_value, value) << "the value is shared, not copied";
}

// Create hands back the step that waits for Where, so the builder is made here directly over an
// empty list. Build then gives null instead of an empty junction.
TEST(ConditionBuilderTest, BuildWithoutAClauseGivesNothing)
{
    // A root as Create makes it, before any clause.
    const auto root = std::make_shared<ConditionBuilder>(std::make_shared<filter::builder::ConditionList>());
    EXPECT_EQ(root->Build(), nullptr);
}

struct ClauseCase
{
    const char* name;
    // Takes the clause as an argument, so the loop can give each row a new one and no row sees
    // another's condition.
    std::function<std::shared_ptr<ConditionBuilder>(FieldClauseBuilder&)> apply;
    std::string expected;
};

TEST(ConditionBuilderTest, ClauseOperations)
{
    const ObjectPtr five = std::make_shared<Int32Number>(5);
    const ObjectPtr one = std::make_shared<Int32Number>(1);
    const ObjectPtr nine = std::make_shared<Int32Number>(9);
    const auto g = std::make_shared<Field>("g");
    // Equals wraps whatever it is given, even a Field, as Value(g), while EqualsField puts the
    // bare field on the right. The between operations yield an And with the lower bound first and
    // do not swap reversed bounds: 9 and 1 become f >= 9 and f <= 1. Text such as " 5%_* " stays
    // one literal piece, with its blanks and wildcard signs kept, and the open ends are separate
    // "any" pieces.
    const ClauseCase cases[] = {
        {"Equals", [&](FieldClauseBuilder& c) { return c.Equals(five); }, "Equals(f, Value(5))"},
        {"NotEquals", [&](FieldClauseBuilder& c) { return c.NotEquals(five); }, "NotEquals(f, Value(5))"},
        {"GreaterThan", [&](FieldClauseBuilder& c) { return c.GreaterThan(five); },
         "GreaterThan(f, Value(5))"},
        {"GreaterThanEquals", [&](FieldClauseBuilder& c) { return c.GreaterThanEquals(five); },
         "GreaterThanEquals(f, Value(5))"},
        {"LessThan", [&](FieldClauseBuilder& c) { return c.LessThan(five); }, "LessThan(f, Value(5))"},
        {"LessThanEquals", [&](FieldClauseBuilder& c) { return c.LessThanEquals(five); },
         "LessThanEquals(f, Value(5))"},
        {"Equals with no value", [&](FieldClauseBuilder& c) { return c.Equals(nullptr); },
         "Equals(f, Value(null))"},
        {"Equals with a Field value", [&](FieldClauseBuilder& c) { return c.Equals(g); },
         "Equals(f, Value(g))"},
        {"EqualsField", [&](FieldClauseBuilder& c) { return c.EqualsField(g); }, "Equals(f, g)"},
        {"NotEqualsField", [&](FieldClauseBuilder& c) { return c.NotEqualsField(g); }, "NotEquals(f, g)"},
        {"GreaterThanField", [&](FieldClauseBuilder& c) { return c.GreaterThanField(g); },
         "GreaterThan(f, g)"},
        {"GreaterThanEqualsField", [&](FieldClauseBuilder& c) { return c.GreaterThanEqualsField(g); },
         "GreaterThanEquals(f, g)"},
        {"LessThanField", [&](FieldClauseBuilder& c) { return c.LessThanField(g); }, "LessThan(f, g)"},
        {"LessThanEqualsField", [&](FieldClauseBuilder& c) { return c.LessThanEqualsField(g); },
         "LessThanEquals(f, g)"},
        {"IsNull", [&](FieldClauseBuilder& c) { return c.IsNull(); }, "IsNull(f)"},
        {"IsNotNull", [&](FieldClauseBuilder& c) { return c.IsNotNull(); }, "IsNotNull(f)"},
        {"BetweenInclusive", [&](FieldClauseBuilder& c) { return c.BetweenInclusive(one, nine); },
         "And[GreaterThanEquals(f, Value(1)), LessThanEquals(f, Value(9))]"},
        {"BetweenExclusive", [&](FieldClauseBuilder& c) { return c.BetweenExclusive(one, nine); },
         "And[GreaterThan(f, Value(1)), LessThan(f, Value(9))]"},
        {"BetweenInclusive with the bounds the wrong way round",
         [&](FieldClauseBuilder& c) { return c.BetweenInclusive(nine, one); },
         "And[GreaterThanEquals(f, Value(9)), LessThanEquals(f, Value(1))]"},
        {"Contains", [&](FieldClauseBuilder& c) { return c.Contains("ab"); }, "Like(f, [any, 'ab', any])"},
        {"Contains an empty text", [&](FieldClauseBuilder& c) { return c.Contains(""); },
         "Like(f, [any, '', any])"},
        {"Contains wildcards and blanks literally",
         [&](FieldClauseBuilder& c) { return c.Contains(" 5%_* "); }, "Like(f, [any, ' 5%_* ', any])"},
        {"StartsWith", [&](FieldClauseBuilder& c) { return c.StartsWith("ab"); }, "Like(f, ['ab', any])"},
        {"EndsWith", [&](FieldClauseBuilder& c) { return c.EndsWith("ab"); }, "Like(f, [any, 'ab'])"},
    };
    for (const ClauseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Held in a local so that the clause stays alive while apply works on it by reference.
        const auto clause = ConditionBuilder::Create()->Where("f");
        EXPECT_EQ(Show(c.apply(*clause)->Build()), c.expected);
    }
}

TEST(ConditionBuilderTest, FieldOperandsAndValuesAreShared)
{
    const auto g = std::make_shared<Field>("g");
    const auto bare =
        std::dynamic_pointer_cast<Equals>(ConditionBuilder::Create()->Where("f")->EqualsField(g)->Build());
    ASSERT_NE(bare, nullptr);
    // Pointer equality: the condition must hold the caller's Field itself, not an equal copy.
    EXPECT_EQ(bare->m_right, g);

    const ObjectPtr low = std::make_shared<Int32Number>(1);
    const ObjectPtr high = std::make_shared<Int32Number>(2);
    const auto range = std::dynamic_pointer_cast<And>(
        ConditionBuilder::Create()->Where("f")->BetweenExclusive(low, high)->Build());
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->m_conditions.size(), 2u);
    const auto lower = std::dynamic_pointer_cast<ComparisonCondition>(range->m_conditions[0]);
    const auto upper = std::dynamic_pointer_cast<ComparisonCondition>(range->m_conditions[1]);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(lower->m_left, upper->m_left) << "the two bounds share the clause's field";
    // The static cast is unchecked and relies on the between operations wrapping each bound in a
    // Value.
    EXPECT_EQ(std::static_pointer_cast<Value>(lower->m_right)->m_value, low);
    EXPECT_EQ(std::static_pointer_cast<Value>(upper->m_right)->m_value, high);
}

// A between stays a nested And even when it is joined by And, so the result is And[a, And[...]]
// and not a flat And of three. In the last chain, And after "a|b" extends only the alternative of
// b, and the next And adds to that same group.
TEST(ConditionBuilderTest, ABetweenIsOneAlternativeOrOneConjunct)
{
    const ObjectPtr one = std::make_shared<Int32Number>(1);
    const ObjectPtr nine = std::make_shared<Int32Number>(9);
    const auto alternative = Write("a")->Or()->Where("f")->BetweenInclusive(one, nine)->Build();
    EXPECT_EQ(Shape(alternative), "Or[a, And[GreaterThanEquals(f, Value(1)), LessThanEquals(f, Value(9))]]");
    const auto conjunct = Write("a")->And()->Where("f")->BetweenExclusive(one, nine)->Build();
    EXPECT_EQ(Shape(conjunct), "And[a, And[GreaterThan(f, Value(1)), LessThan(f, Value(9))]]");
    const auto inside =
        Write("a|b")->And()->Where("f")->StartsWith("x")->And()->Where("f")->IsNull()->Build();
    EXPECT_EQ(Shape(inside), "Or[a, And[b, Like(f, ['x', any]), IsNull(f)]]");
}

// ---- random chains against a reference evaluator ----------------------------------------------------------

// The truth of a chain under an assignment of the letters, read with the usual precedence: an Or of the
// And groups between the '|'.
bool ReferenceTruth(const std::string& chain, unsigned assignment)
{
    // The first flag collects the finished groups and the second holds the current one, which
    // starts true because that is neutral for And. For "a|b&c" with assignment 6 (binary 110), a
    // is false, so the '|' stores false; b and c are both true, so the result is true. With
    // assignment 2, c is false and so is the result.
    bool any = false;
    bool group = true;
    for (char c : chain)
    {
        if (c == '|')
        {
            any = any || group;
            group = true;
        }
        else if (c != '&')
        {
            group = group && ((assignment >> (c - 'a')) & 1u) != 0;
        }
    }
    // No '|' follows the last group, so it is joined in here.
    return any || group;
}

// The tree the chain must give: one condition alone, one And or one Or of alternatives, each alternative a
// single condition or an And of two or more.
std::string ReferenceShape(const std::string& chain)
{
    // Starts with one empty group, so that back() is valid for the first letter.
    std::vector<std::vector<char>> groups(1);
    for (char c : chain)
    {
        if (c == '|')
        {
            groups.emplace_back();
        }
        else if (c != '&')
        {
            groups.back().push_back(c);
        }
    }
    // A group of one letter is shown bare. For "a&b|c" the groups are {a, b} and {c}, which gives
    // "Or[And[a, b], c]".
    const auto showGroup = [](const std::vector<char>& group)
    {
        if (group.size() == 1)
        {
            return std::string(1, group[0]);
        }
        std::string text;
        for (char c : group)
        {
            text += (text.empty() ? "" : ", ") + std::string(1, c);
        }
        return "And[" + text + "]";
    };
    // Without a '|' there is no Or around the group.
    if (groups.size() == 1)
    {
        return showGroup(groups[0]);
    }
    std::string text;
    for (const auto& group : groups)
    {
        text += (text.empty() ? "" : ", ") + showGroup(group);
    }
    return "Or[" + text + "]";
}

// Computes the truth from the built tree, where ReferenceTruth works from the chain's text, so the
// two can disagree if the builder groups wrongly. Letter a is bit 0 of the assignment, b is bit 1
// and so on, in both functions.
bool Evaluate(const Condition* condition, unsigned assignment)
{
    if (const auto* conjunction = dynamic_cast<const And*>(condition))
    {
        for (const auto& element : conjunction->m_conditions)
        {
            if (!Evaluate(element.get(), assignment))
            {
                return false;
            }
        }
        return true;
    }
    if (const auto* disjunction = dynamic_cast<const Or*>(condition))
    {
        for (const auto& element : disjunction->m_conditions)
        {
            if (Evaluate(element.get(), assignment))
            {
                return true;
            }
        }
        return false;
    }
    const auto* equals = dynamic_cast<const Equals*>(condition);
    if (equals == nullptr || equals->m_left == nullptr)
    {
        // Records the failure without leaving the function, since gtest's ASSERT macros need a
        // void return type. A null element ends up here too, because a dynamic_cast of null gives
        // null.
        ADD_FAILURE() << "unexpected node " << Show(condition);
        return false;
    }
    // The first character is enough, because Write gives its fields names of one letter.
    return ((assignment >> (equals->m_left->m_fieldName[0] - 'a')) & 1u) != 0;
}

// Every junction the builders make holds two conditions or more.
bool JunctionsHoldTwoOrMore(const Condition* condition)
{
    const auto* junction = dynamic_cast<const JunctionCondition*>(condition);
    if (junction == nullptr)
    {
        return true;
    }
    if (junction->m_conditions.size() < 2)
    {
        return false;
    }
    // Checks the nested junctions as well, so a small And inside a valid Or is still found.
    for (const auto& element : junction->m_conditions)
    {
        if (!JunctionsHoldTwoOrMore(element.get()))
        {
            return false;
        }
    }
    return true;
}

TEST(ConditionBuilderTest, RandomChainsAgreeWithTheReference)
{
    // The fixed seed makes failures repeatable. The output of mt19937 is set by the standard, and
    // the code reduces it with % rather than a library distribution, whose results may differ
    // between implementations.
    const unsigned seed = 20240611u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round)
    {
        // One to nine clauses, so the letters run from a to i at most and each letter occurs once.
        // Each assignment bit therefore belongs to exactly one clause.
        const int clauses = 1 + static_cast<int>(random() % 9);
        std::string chain;
        for (int i = 0; i < clauses; ++i)
        {
            if (i > 0)
            {
                chain.push_back(random() % 2 == 0 ? '&' : '|');
            }
            chain.push_back(static_cast<char>('a' + i));
        }
        SCOPED_TRACE(chain);
        const auto built = Write(chain)->Build();
        ASSERT_NE(built, nullptr);
        // Compares the exact structure; the truth check below covers the meaning, whatever the
        // structure looks like.
        EXPECT_EQ(Shape(built), ReferenceShape(chain));
        EXPECT_TRUE(JunctionsHoldTwoOrMore(built.get()));
        // Tries every combination of true and false: 2 for one clause, up to 512 for nine.
        for (unsigned assignment = 0; assignment < (1u << clauses); ++assignment)
        {
            // ASSERT stops at the first mismatch, so one wrong tree does not report hundreds of
            // assignments.
            ASSERT_EQ(Evaluate(built.get(), assignment), ReferenceTruth(chain, assignment))
                << "assignment " << assignment;
        }
    }
}

} // namespace
} // namespace nolva::client::test
