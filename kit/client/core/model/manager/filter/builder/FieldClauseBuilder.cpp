/*
 * Turns a test on one field into a condition object and adds it to the builder of the chain. Each
 * test returns that builder, on which the caller goes on with And, Or or Build. Constants are
 * wrapped in a Value, other fields serve as operands directly, ranges become an And of two
 * comparisons, and text searches become a Like over a list of filters. The conditions made by one
 * clause share its Field object.
 */
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"

#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/GreaterThan.h"
#include "client/core/model/manager/filter/GreaterThanEquals.h"
#include "client/core/model/manager/filter/IsNotNull.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/LessThan.h"
#include "client/core/model/manager/filter/LessThanEquals.h"
#include "client/core/model/manager/filter/Like.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/Value.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"

namespace nolva::client::core::model::manager::filter::builder
{

namespace
{

// Stands for a stretch of any text in a pattern; the type alone says so, and the value stays
// empty.
std::shared_ptr<TextFilter> AnyText()
{
    return std::make_shared<TextFilter>(TextFilterType::AnyText, std::string());
}

std::shared_ptr<TextFilter> Literal(std::string text)
{
    return std::make_shared<TextFilter>(TextFilterType::Literal, std::move(text));
}

// Makes a comparison of the field with a constant. The Value is new for each call, but it shares
// the caller's object, so a later change to that object shows in the condition.
template <class Comparison>
std::shared_ptr<Condition> WithValue(const std::shared_ptr<Field>& field,
                                     const FieldClauseBuilder::ObjectPtr& value)
{
    return std::make_shared<Comparison>(field, std::make_shared<Value>(value));
}

} // namespace

FieldClauseBuilder::FieldClauseBuilder(std::shared_ptr<Field> field,
                                       std::shared_ptr<ConditionBuilder> builder)
    : m_field(std::move(field)), m_builder(std::move(builder))
{
}

// The path by which each test ends. The returned builder is the one the clause was given, so its
// virtual And, Or and Build decide how the new condition is joined to the earlier ones.
std::shared_ptr<ConditionBuilder> FieldClauseBuilder::AddCondition(std::shared_ptr<Condition> condition)
{
    m_builder->Add(std::move(condition));
    return m_builder;
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::Equals(const ObjectPtr& value)
{
    // The filter:: prefix is needed because inside this class the plain name Equals means the
    // method; the same goes for the other tests named like their condition class.
    return AddCondition(WithValue<filter::Equals>(m_field, value));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::NotEquals(const ObjectPtr& value)
{
    return AddCondition(WithValue<filter::NotEquals>(m_field, value));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::GreaterThan(const ObjectPtr& value)
{
    return AddCondition(WithValue<filter::GreaterThan>(m_field, value));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::GreaterThanEquals(const ObjectPtr& value)
{
    return AddCondition(WithValue<filter::GreaterThanEquals>(m_field, value));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::LessThan(const ObjectPtr& value)
{
    return AddCondition(WithValue<filter::LessThan>(m_field, value));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::LessThanEquals(const ObjectPtr& value)
{
    return AddCondition(WithValue<filter::LessThanEquals>(m_field, value));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::EqualsField(const std::shared_ptr<Field>& other)
{
    // A Field is itself a ValueType, so it becomes the right operand without a Value around it.
    // The condition shares the caller's Field.
    return AddCondition(std::make_shared<filter::Equals>(m_field, other));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::NotEqualsField(const std::shared_ptr<Field>& other)
{
    return AddCondition(std::make_shared<filter::NotEquals>(m_field, other));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::GreaterThanField(const std::shared_ptr<Field>& other)
{
    return AddCondition(std::make_shared<filter::GreaterThan>(m_field, other));
}

std::shared_ptr<ConditionBuilder>
FieldClauseBuilder::GreaterThanEqualsField(const std::shared_ptr<Field>& other)
{
    return AddCondition(std::make_shared<filter::GreaterThanEquals>(m_field, other));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::LessThanField(const std::shared_ptr<Field>& other)
{
    return AddCondition(std::make_shared<filter::LessThan>(m_field, other));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::LessThanEqualsField(const std::shared_ptr<Field>& other)
{
    return AddCondition(std::make_shared<filter::LessThanEquals>(m_field, other));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::IsNull()
{
    // A null test has no right operand; the field is all it needs.
    return AddCondition(std::make_shared<filter::IsNull>(m_field));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::IsNotNull()
{
    return AddCondition(std::make_shared<filter::IsNotNull>(m_field));
}

// Selects low <= field <= high: for 10 and 20, both 10 and 20 match. The bounds are used in the
// order given, so 20 and 10 ask for a value that is at least 20 and at most 10, which no number
// meets.
std::shared_ptr<ConditionBuilder> FieldClauseBuilder::BetweenInclusive(const ObjectPtr& low,
                                                                       const ObjectPtr& high)
{
    ConditionVector bounds;
    bounds.push_back(WithValue<filter::GreaterThanEquals>(m_field, low));
    bounds.push_back(WithValue<filter::LessThanEquals>(m_field, high));
    // Both bounds go in as one nested And. Added separately, they would become two alternatives if
    // the root chain went on with Or, and the root's Build would return the lower bound alone.
    return AddCondition(std::make_shared<filter::And>(std::move(bounds)));
}

// Like BetweenInclusive, but the limits themselves are left out: for 10 and 20, the integers 11 to
// 19 match, and equal limits match nothing.
std::shared_ptr<ConditionBuilder> FieldClauseBuilder::BetweenExclusive(const ObjectPtr& low,
                                                                       const ObjectPtr& high)
{
    ConditionVector bounds;
    bounds.push_back(WithValue<filter::GreaterThan>(m_field, low));
    bounds.push_back(WithValue<filter::LessThan>(m_field, high));
    return AddCondition(std::make_shared<filter::And>(std::move(bounds)));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::Contains(std::string text)
{
    // The literal may stand anywhere, since any text is allowed on both sides. A search for "50%"
    // gives any text, "50%", any text, with the percent sign taken as an ordinary character.
    TextFilterList filters;
    filters.push_back(AnyText());
    filters.push_back(Literal(std::move(text)));
    filters.push_back(AnyText());
    return AddCondition(std::make_shared<Like>(m_field, std::move(filters)));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::StartsWith(std::string text)
{
    // With no AnyText in front, the literal is tied to the start: "ab" gives "ab", then any text.
    TextFilterList filters;
    filters.push_back(Literal(std::move(text)));
    filters.push_back(AnyText());
    return AddCondition(std::make_shared<Like>(m_field, std::move(filters)));
}

std::shared_ptr<ConditionBuilder> FieldClauseBuilder::EndsWith(std::string text)
{
    // The mirror image of StartsWith: any text comes first and nothing follows the literal, which
    // ties it to the end.
    TextFilterList filters;
    filters.push_back(AnyText());
    filters.push_back(Literal(std::move(text)));
    return AddCondition(std::make_shared<Like>(m_field, std::move(filters)));
}

} // namespace nolva::client::core::model::manager::filter::builder
