/*
 * Builds an inequality condition from a field and a right operand and describes the class for the
 * wire.
 */
#include "client/core/model/manager/filter/NotEquals.h"

namespace nolva::client::core::model::manager::filter
{

NotEquals::NotEquals(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right)
    : ComparisonCondition(std::move(left), std::move(right))
{
}

void NotEquals::Describe(net::object::ClassDescription<NotEquals>& description)
{
    // The wire name is a literal, so renaming the C++ class leaves it unchanged.
    description.DisplayName("NotEquals")
        .Base<Condition>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.NotEquals");
    DescribeOperands(description);
}

} // namespace nolva::client::core::model::manager::filter
