/*
 * Describes the receiving side of a direct relay: the sender, the room and the relayed object.
 */
#include "client/room/message/RoomDirectRelayNotification.h"

namespace nolva::client::room::message
{

void RoomDirectRelayNotification::Describe(
    net::object::ClassDescription<RoomDirectRelayNotification>& description)
{
    // Where the request has m_to, this has m_fromUid. The fields otherwise match
    // RoomRelayNotification, so the wire name tells the two apart.
    description.DisplayName("RoomDirectRelayNotification")
        .Base<core::message::DefaultNotificationMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomDirectRelayNotification")
        .Property("m_fromUid", &RoomDirectRelayNotification::m_fromUid)
        .Property("m_roomId", &RoomDirectRelayNotification::m_roomId)
        .Property("m_messageToRelay", &RoomDirectRelayNotification::m_messageToRelay);
}

} // namespace nolva::client::room::message
