/*
 * Describes the notice of a departure, with the room's key and the member who is gone.
 */
#include "client/room/message/RoomLeaveNotification.h"

namespace nolva::client::room::message
{

void RoomLeaveNotification::Describe(net::object::ClassDescription<RoomLeaveNotification>& description)
{
    // It mirrors RoomJoinNotification but calls the member m_goneMember, so the two property names
    // are not interchangeable.
    description.DisplayName("RoomLeaveNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomLeaveNotification")
        .Property("m_primaryKey", &RoomLeaveNotification::m_primaryKey)
        .Property("m_goneMember", &RoomLeaveNotification::m_goneMember);
}

} // namespace nolva::client::room::message
