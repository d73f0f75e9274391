/*
 * Describes the leave request, which names the room by key.
 */
#include "client/room/message/RoomLeaveMessage.h"

namespace nolva::client::room::message
{

void RoomLeaveMessage::Describe(net::object::ClassDescription<RoomLeaveMessage>& description)
{
    // No member is listed among the properties; the message itself does not say who is leaving.
    description.DisplayName("RoomLeaveMessage")
        .Base<core::message::ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomLeaveMessage")
        .Property("m_primaryKey", &RoomLeaveMessage::m_primaryKey);
}

} // namespace nolva::client::room::message
