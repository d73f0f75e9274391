/*
 * Builds and describes the test that a field holds no value; it takes one Field and no right
 * operand.
 */
#include "client/core/model/manager/filter/IsNull.h"

namespace nolva::client::core::model::manager::filter
{

IsNull::IsNull(std::shared_ptr<Field> field) : NullTestCondition(std::move(field)) {}

void IsNull::Describe(net::object::ClassDescription<IsNull>& description)
{
    // Condition is the recorded base, not the C++ parent NullTestCondition.
    description.DisplayName("IsNull").Base<Condition>().WireName(
        "kestrune.nolva.server.core.model.manager.filter.IsNull");
    DescribeField(description);
}

} // namespace nolva::client::core::model::manager::filter
