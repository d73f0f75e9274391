/*
 * Builds and describes the conjunction of conditions.
 */
#include "client/core/model/manager/filter/And.h"

namespace nolva::client::core::model::manager::filter
{

And::And(ConditionVector conditions) : JunctionCondition(std::move(conditions)) {}

void And::Describe(net::object::ClassDescription<And>& description)
{
    // The recorded base is Condition, not the C++ parent JunctionCondition; DescribeConditions
    // then completes the same description.
    description.DisplayName("And").Base<Condition>().WireName(
        "kestrune.nolva.server.core.model.manager.filter.And");
    DescribeConditions(description);
}

} // namespace nolva::client::core::model::manager::filter
