/*
 * Describes the customizable match node to the object system, adding its two free-form property
 * maps to the parent's description.
 */
#include "client/match/node/model/CustomizableMatchServerNode.h"

namespace nolva::client::match::node::model
{

void CustomizableMatchServerNode::Describe(
    net::object::ClassDescription<CustomizableMatchServerNode>& description)
{
    // m_primaryKey is registered by MatchServerNode's own Describe, so it is not listed again.
    description.DisplayName("CustomizableMatchServerNode")
        .Base<MatchServerNode>()
        .WireName("kestrune.nolva.server.match.node.model.CustomizableMatchServerNode")
        .Property("m_properties", &CustomizableMatchServerNode::m_properties)
        .Property("m_internalProperties", &CustomizableMatchServerNode::m_internalProperties);
}

} // namespace nolva::client::match::node::model
