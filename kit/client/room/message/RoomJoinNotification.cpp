/*
 * Describes the notice of a new member, pairing the room's key with the member object.
 */
#include "client/room/message/RoomJoinNotification.h"

namespace nolva::client::room::message
{

void RoomJoinNotification::Describe(net::object::ClassDescription<RoomJoinNotification>& description)
{
    // The room travels as a key only, while RoomJoinResponse hands the joining client the whole
    // room object.
    description.DisplayName("RoomJoinNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomJoinNotification")
        .Property("m_primaryKey", &RoomJoinNotification::m_primaryKey)
        .Property("m_newlyJoinedMember", &RoomJoinNotification::m_newlyJoinedMember);
}

} // namespace nolva::client::room::message
