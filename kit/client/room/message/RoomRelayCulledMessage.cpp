/*
 * Describes the culled relay to the rest of a room; it has no recipient field, unlike the direct
 * form.
 */
#include "client/room/message/RoomRelayCulledMessage.h"

namespace nolva::client::room::message
{

void RoomRelayCulledMessage::Describe(net::object::ClassDescription<RoomRelayCulledMessage>& description)
{
    // As with the direct culled relay, the wire name sits in the server's culling package.
    description.DisplayName("RoomRelayCulledMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.culling.message.RoomRelayCulledMessage")
        .Property("m_roomId", &RoomRelayCulledMessage::m_roomId)
        .Property("m_cullingMode", &RoomRelayCulledMessage::m_cullingMode)
        .Property("m_messageToRelay", &RoomRelayCulledMessage::m_messageToRelay);
}

} // namespace nolva::client::room::message
