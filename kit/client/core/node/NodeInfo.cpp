/*
 * Binds the wire class name and the property names to the members; the strings stand apart from
 * the C++ names, so renaming a member leaves its property name unchanged.
 */
#include "client/core/node/NodeInfo.h"

namespace nolva::client::core::node
{

void NodeInfo::Describe(net::object::ClassDescription<NodeInfo>& description)
{
    description.DisplayName("NodeInfo")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.node.NodeInfo")
        .Property("m_uid", &NodeInfo::m_uid)
        .Property("m_host", &NodeInfo::m_host)
        .Property("m_port", &NodeInfo::m_port)
        .Property("m_protocol", &NodeInfo::m_protocol)
        .Property("m_type", &NodeInfo::m_type);
}

} // namespace nolva::client::core::node
