/*
 * Describes the join request: the key of the room and the properties the new member starts with.
 */
#include "client/room/message/RoomJoinMessage.h"

namespace nolva::client::room::message
{

void RoomJoinMessage::Describe(net::object::ClassDescription<RoomJoinMessage>& description)
{
    // Unlike RoomCreateMessage, it has no join flag, since joining is the request itself.
    description.DisplayName("RoomJoinMessage")
        .Base<core::message::ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomJoinMessage")
        .Property("m_primaryKey", &RoomJoinMessage::m_primaryKey)
        .Property("m_roomMemberProperties", &RoomJoinMessage::m_roomMemberProperties);
}

} // namespace nolva::client::room::message
