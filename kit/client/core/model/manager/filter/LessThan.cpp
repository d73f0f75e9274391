/*
 * Builds a less-than condition from its two operands and describes the class for the wire.
 */
#include "client/core/model/manager/filter/LessThan.h"

namespace nolva::client::core::model::manager::filter
{

LessThan::LessThan(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right)
    : ComparisonCondition(std::move(left), std::move(right))
{
}

void LessThan::Describe(net::object::ClassDescription<LessThan>& description)
{
    // Names Condition as the base although the C++ base is ComparisonCondition, which thus stays
    // out of the recorded chain.
    description.DisplayName("LessThan")
        .Base<Condition>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.LessThan");
    DescribeOperands(description);
}

} // namespace nolva::client::core::model::manager::filter
