/*
 * Describes the node info with two property maps to the object system, with the plain core
 * NodeInfo as its base.
 */
#include "client/match/node/model/CustomizableNodeInfo.h"

namespace nolva::client::match::node::model
{

void CustomizableNodeInfo::Describe(net::object::ClassDescription<CustomizableNodeInfo>& description)
{
    // The base is not MatchServerNode, so no m_primaryKey is registered here.
    description.DisplayName("CustomizableNodeInfo")
        .Base<core::node::NodeInfo>()
        .WireName("kestrune.nolva.server.match.node.model.CustomizableNodeInfo")
        .Property("m_properties", &CustomizableNodeInfo::m_properties)
        .Property("m_internalProperties", &CustomizableNodeInfo::m_internalProperties);
}

} // namespace nolva::client::match::node::model
