/*
 * Builds and describes the equality comparison.
 */
#include "client/core/model/manager/filter/Equals.h"

namespace nolva::client::core::model::manager::filter
{

Equals::Equals(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right)
    : ComparisonCondition(std::move(left), std::move(right))
{
}

void Equals::Describe(net::object::ClassDescription<Equals>& description)
{
    // The recorded base is Condition, as ComparisonCondition is no wire class; its two operands
    // are therefore added by DescribeOperands below.
    description.DisplayName("Equals").Base<Condition>().WireName(
        "kestrune.nolva.server.core.model.manager.filter.Equals");
    DescribeOperands(description);
}

} // namespace nolva::client::core::model::manager::filter
