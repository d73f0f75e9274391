/*
 * Builds and describes the greater-than-or-equal comparison.
 */
#include "client/core/model/manager/filter/GreaterThanEquals.h"

namespace nolva::client::core::model::manager::filter
{

GreaterThanEquals::GreaterThanEquals(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right)
    : ComparisonCondition(std::move(left), std::move(right))
{
}

void GreaterThanEquals::Describe(net::object::ClassDescription<GreaterThanEquals>& description)
{
    // Condition is recorded as the base because ComparisonCondition has no metaclass; without the
    // DescribeOperands call neither m_left nor m_right would be registered.
    description.DisplayName("GreaterThanEquals")
        .Base<Condition>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.GreaterThanEquals");
    DescribeOperands(description);
}

} // namespace nolva::client::core::model::manager::filter
