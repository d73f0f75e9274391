/*
 * Describes the culled relay to one member, which is the plain direct relay plus a culling mode.
 */
#include "client/room/message/RoomDirectRelayCulledMessage.h"

namespace nolva::client::room::message
{

void RoomDirectRelayCulledMessage::Describe(
    net::object::ClassDescription<RoomDirectRelayCulledMessage>& description)
{
    // The wire name lies in the server's culling package, not its room package. Listing m_to first
    // does not set the written order, which starts with the room id.
    description.DisplayName("RoomDirectRelayCulledMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.culling.message.RoomDirectRelayCulledMessage")
        .Property("m_to", &RoomDirectRelayCulledMessage::m_to)
        .Property("m_roomId", &RoomDirectRelayCulledMessage::m_roomId)
        .Property("m_cullingMode", &RoomDirectRelayCulledMessage::m_cullingMode)
        .Property("m_messageToRelay", &RoomDirectRelayCulledMessage::m_messageToRelay);
}

} // namespace nolva::client::room::message
