/*
 * Passes its conditions to the shared junction base and describes the class for the wire.
 */
#include "client/core/model/manager/filter/Or.h"

namespace nolva::client::core::model::manager::filter
{

Or::Or(ConditionVector conditions) : JunctionCondition(std::move(conditions)) {}

void Or::Describe(net::object::ClassDescription<Or>& description)
{
    description.DisplayName("Or").Base<Condition>().WireName(
        "kestrune.nolva.server.core.model.manager.filter.Or");
    // The list is declared in JunctionCondition, so its helper records it.
    DescribeConditions(description);
}

} // namespace nolva::client::core::model::manager::filter
