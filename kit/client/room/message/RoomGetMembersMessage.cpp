/*
 * Describes the request for a room's member list, which needs just the room's key.
 */
#include "client/room/message/RoomGetMembersMessage.h"

namespace nolva::client::room::message
{

void RoomGetMembersMessage::Describe(net::object::ClassDescription<RoomGetMembersMessage>& description)
{
    // The same shape as RoomLeaveMessage; the wire name makes it a different request.
    description.DisplayName("RoomGetMembersMessage")
        .Base<core::message::ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomGetMembersMessage")
        .Property("m_primaryKey", &RoomGetMembersMessage::m_primaryKey);
}

} // namespace nolva::client::room::message
