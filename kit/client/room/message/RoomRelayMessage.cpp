/*
 * Describes the plain relay request, just a room id and the object to pass on.
 */
#include "client/room/message/RoomRelayMessage.h"

namespace nolva::client::room::message
{

void RoomRelayMessage::Describe(net::object::ClassDescription<RoomRelayMessage>& description)
{
    // The room id comes first here too, matching the order its serializer writes.
    description.DisplayName("RoomRelayMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomRelayMessage")
        .Property("m_roomId", &RoomRelayMessage::m_roomId)
        .Property("m_messageToRelay", &RoomRelayMessage::m_messageToRelay);
}

} // namespace nolva::client::room::message
