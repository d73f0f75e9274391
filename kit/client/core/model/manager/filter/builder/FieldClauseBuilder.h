// One test on the field that Where named: each operation adds exactly one condition on that field to the
// chain's current builder and returns that builder, so the chain goes on with And, Or or Build.
#pragma once

#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Field.h"
#include "net/object/Object.h"

#include <memory>
#include <string>

namespace nolva::client::core::model::manager::filter::builder
{

class ConditionBuilder;

class FieldClauseBuilder
{
public:
    using ObjectPtr = std::shared_ptr<net::object::Object>;

    FieldClauseBuilder(std::shared_ptr<Field> field, std::shared_ptr<ConditionBuilder> builder);

    // Comparisons with a constant: the value is shared inside a new Value, never inspected or copied.
    std::shared_ptr<ConditionBuilder> Equals(const ObjectPtr& value);
    std::shared_ptr<ConditionBuilder> NotEquals(const ObjectPtr& value);
    std::shared_ptr<ConditionBuilder> GreaterThan(const ObjectPtr& value);
    std::shared_ptr<ConditionBuilder> GreaterThanEquals(const ObjectPtr& value);
    std::shared_ptr<ConditionBuilder> LessThan(const ObjectPtr& value);
    std::shared_ptr<ConditionBuilder> LessThanEquals(const ObjectPtr& value);

    // Comparisons with another field of the same record, which stands bare as the right operand.
    std::shared_ptr<ConditionBuilder> EqualsField(const std::shared_ptr<Field>& other);
    std::shared_ptr<ConditionBuilder> NotEqualsField(const std::shared_ptr<Field>& other);
    std::shared_ptr<ConditionBuilder> GreaterThanField(const std::shared_ptr<Field>& other);
    std::shared_ptr<ConditionBuilder> GreaterThanEqualsField(const std::shared_ptr<Field>& other);
    std::shared_ptr<ConditionBuilder> LessThanField(const std::shared_ptr<Field>& other);
    std::shared_ptr<ConditionBuilder> LessThanEqualsField(const std::shared_ptr<Field>& other);

    std::shared_ptr<ConditionBuilder> IsNull();
    std::shared_ptr<ConditionBuilder> IsNotNull();

    // One And of the lower and the upper comparison, in this order; the bounds are not checked.
    std::shared_ptr<ConditionBuilder> BetweenInclusive(const ObjectPtr& low, const ObjectPtr& high);
    std::shared_ptr<ConditionBuilder> BetweenExclusive(const ObjectPtr& low, const ObjectPtr& high);

    // Like patterns; the text is taken literally, nothing in it is a wildcard.
    std::shared_ptr<ConditionBuilder> Contains(std::string text);
    std::shared_ptr<ConditionBuilder> StartsWith(std::string text);
    std::shared_ptr<ConditionBuilder> EndsWith(std::string text);

private:
    std::shared_ptr<ConditionBuilder> AddCondition(std::shared_ptr<Condition> condition);

    std::shared_ptr<Field> m_field;
    std::shared_ptr<ConditionBuilder> m_builder;
};

} // namespace nolva::client::core::model::manager::filter::builder
