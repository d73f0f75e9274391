/*
 * Describes the relay request to a single member: recipient, room and the object to pass on.
 */
#include "client/room/message/RoomDirectRelayMessage.h"

namespace nolva::client::room::message
{

void RoomDirectRelayMessage::Describe(net::object::ClassDescription<RoomDirectRelayMessage>& description)
{
    // This order differs from the written one, where the serializer puts m_roomId before m_to.
    description.DisplayName("RoomDirectRelayMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomDirectRelayMessage")
        .Property("m_to", &RoomDirectRelayMessage::m_to)
        .Property("m_roomId", &RoomDirectRelayMessage::m_roomId)
        .Property("m_messageToRelay", &RoomDirectRelayMessage::m_messageToRelay);
}

} // namespace nolva::client::room::message
