/*
 * Describes the notice of a deleted room, which identifies the room by key alone and carries no
 * room object.
 */
#include "client/room/message/RoomDeleteNotification.h"

namespace nolva::client::room::message
{

void RoomDeleteNotification::Describe(net::object::ClassDescription<RoomDeleteNotification>& description)
{
    // The type parameter belongs to the base, so only the key is listed.
    description.DisplayName("RoomDeleteNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomDeleteNotification")
        .Property("m_primaryKey", &RoomDeleteNotification::m_primaryKey);
}

} // namespace nolva::client::room::message
