/*
 * Hands both operands of a less-than-or-equal condition to the shared base and describes the class
 * for the wire.
 */
#include "client/core/model/manager/filter/LessThanEquals.h"

namespace nolva::client::core::model::manager::filter
{

LessThanEquals::LessThanEquals(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right)
    : ComparisonCondition(std::move(left), std::move(right))
{
}

void LessThanEquals::Describe(net::object::ClassDescription<LessThanEquals>& description)
{
    description.DisplayName("LessThanEquals")
        .Base<Condition>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.LessThanEquals");
    // The operand members belong to ComparisonCondition, so they are described through its shared
    // helper.
    DescribeOperands(description);
}

} // namespace nolva::client::core::model::manager::filter
