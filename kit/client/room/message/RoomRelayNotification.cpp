/*
 * Describes a relayed object as it arrives, together with its sender and room.
 */
#include "client/room/message/RoomRelayNotification.h"

namespace nolva::client::room::message
{

void RoomRelayNotification::Describe(net::object::ClassDescription<RoomRelayNotification>& description)
{
    // The relay request has no sender field; m_fromUid appears only on this side, so a client
    // cannot state it in the request.
    description.DisplayName("RoomRelayNotification")
        .Base<core::message::DefaultNotificationMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomRelayNotification")
        .Property("m_fromUid", &RoomRelayNotification::m_fromUid)
        .Property("m_roomId", &RoomRelayNotification::m_roomId)
        .Property("m_messageToRelay", &RoomRelayNotification::m_messageToRelay);
}

} // namespace nolva::client::room::message
