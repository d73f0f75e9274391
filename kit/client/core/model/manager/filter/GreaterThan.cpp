/*
 * Builds and describes the strict greater-than comparison.
 */
#include "client/core/model/manager/filter/GreaterThan.h"

namespace nolva::client::core::model::manager::filter
{

GreaterThan::GreaterThan(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right)
    : ComparisonCondition(std::move(left), std::move(right))
{
}

void GreaterThan::Describe(net::object::ClassDescription<GreaterThan>& description)
{
    // Condition is recorded as the base because ComparisonCondition has no metaclass;
    // DescribeOperands adds the operands to this class's description instead.
    description.DisplayName("GreaterThan")
        .Base<Condition>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.GreaterThan");
    DescribeOperands(description);
}

} // namespace nolva::client::core::model::manager::filter
