/*
 * Describes the abstract operand type for the wire; it records no properties, and Value names it
 * as its base.
 */
#include "client/core/model/manager/filter/ValueType.h"

namespace nolva::client::core::model::manager::filter
{

void ValueType::Describe(net::object::ClassDescription<ValueType>& description)
{
    description.DisplayName("ValueType")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.ValueType");
}

} // namespace nolva::client::core::model::manager::filter
