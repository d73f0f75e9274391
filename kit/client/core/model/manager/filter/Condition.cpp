/*
 * Describes the root of the query conditions, which the concrete ones name as their metaclass
 * base; it has no property to register.
 */
#include "client/core/model/manager/filter/Condition.h"

namespace nolva::client::core::model::manager::filter
{

void Condition::Describe(net::object::ClassDescription<Condition>& description)
{
    description.DisplayName("Condition")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.Condition");
}

} // namespace nolva::client::core::model::manager::filter
