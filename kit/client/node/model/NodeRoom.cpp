/*
 * Maps the directory entry to its wire class and registers its four data members, by member
 * pointer, on top of the model base's description.
 */
#include "client/node/model/NodeRoom.h"

namespace nolva::client::node::model
{

void NodeRoom::Describe(net::object::ClassDescription<NodeRoom>& description)
{
    description.DisplayName("NodeRoom")
        .Base<core::model::Model>()
        .WireName("kestrune.nolva.server.node.model.NodeRoom")
        .Property("m_nodeUid", &NodeRoom::m_nodeUid)
        .Property("m_roomId", &NodeRoom::m_roomId)
        .Property("m_capacity", &NodeRoom::m_capacity)
        .Property("m_memberCount", &NodeRoom::m_memberCount);
}

} // namespace nolva::client::node::model
