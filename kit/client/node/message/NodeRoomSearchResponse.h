// The answer to a node-room search: the rooms found, in the server's order, and the nodes that host them.
// Type parameters: the node class, then the node-room class.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"
#include "net/object/WrapperObjectImpl.h"

namespace nolva::client::node::message
{

class NodeRoomSearchResponse : public core::message::ParameterResponseMessage
{
    NOLVA_OBJECT(NodeRoomSearchResponse)

public:
    // Two empty type-parameter slots, which the reader fills.
    NodeRoomSearchResponse() : core::message::ParameterResponseMessage(2) {}

    // Objects of the node class; a room's node is the entry whose m_uid equals the room's m_nodeUid.
    net::object::ObjectListObject m_nodes;
    // Objects of the node-room class, in result order.
    net::object::ObjectListObject m_nodeRooms;
};

} // namespace nolva::client::node::message
