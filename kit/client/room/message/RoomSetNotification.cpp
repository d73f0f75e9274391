/*
 * Describes the room-change notification to the object layer: base class, wire name and the room
 * object as its one own property.
 */
#include "client/room/message/RoomSetNotification.h"

namespace nolva::client::room::message
{

void RoomSetNotification::Describe(net::object::ClassDescription<RoomSetNotification>& description)
{
    description.DisplayName("RoomSetNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomSetNotification")
        .Property("m_room", &RoomSetNotification::m_room);
}

} // namespace nolva::client::room::message
