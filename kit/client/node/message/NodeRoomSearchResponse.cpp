/*
 * Binds the search response to its wire class name and registers its two object lists on top of
 * the parameter response base's description.
 */
#include "client/node/message/NodeRoomSearchResponse.h"

namespace nolva::client::node::message
{

void NodeRoomSearchResponse::Describe(net::object::ClassDescription<NodeRoomSearchResponse>& description)
{
    description.DisplayName("NodeRoomSearchResponse")
        .Base<core::message::ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.node.message.NodeRoomSearchResponse")
        .Property("m_nodes", &NodeRoomSearchResponse::m_nodes)
        .Property("m_nodeRooms", &NodeRoomSearchResponse::m_nodeRooms);
}

} // namespace nolva::client::node::message
