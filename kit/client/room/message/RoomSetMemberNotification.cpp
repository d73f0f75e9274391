/*
 * Describes the member-change notification to the object layer: base class, wire name and the
 * member object as the one property added to the base.
 */
#include "client/room/message/RoomSetMemberNotification.h"

namespace nolva::client::room::message
{

void RoomSetMemberNotification::Describe(
    net::object::ClassDescription<RoomSetMemberNotification>& description)
{
    description.DisplayName("RoomSetMemberNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomSetMemberNotification")
        .Property("m_member", &RoomSetMemberNotification::m_member);
}

} // namespace nolva::client::room::message
