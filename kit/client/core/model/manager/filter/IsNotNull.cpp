/*
 * Builds and describes the test that a field holds a value; it takes one Field and no right
 * operand.
 */
#include "client/core/model/manager/filter/IsNotNull.h"

namespace nolva::client::core::model::manager::filter
{

IsNotNull::IsNotNull(std::shared_ptr<Field> field) : NullTestCondition(std::move(field)) {}

void IsNotNull::Describe(net::object::ClassDescription<IsNotNull>& description)
{
    // Condition is the recorded base, not the C++ parent NullTestCondition.
    description.DisplayName("IsNotNull")
        .Base<Condition>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.IsNotNull");
    DescribeField(description);
}

} // namespace nolva::client::core::model::manager::filter
