/*
 * Describes the member-set request to the object layer: base class, wire name and two own
 * properties, the member's primary key first and then the property map.
 */
#include "client/room/message/RoomSetMemberMessage.h"

namespace nolva::client::room::message
{

void RoomSetMemberMessage::Describe(net::object::ClassDescription<RoomSetMemberMessage>& description)
{
    description.DisplayName("RoomSetMemberMessage")
        .Base<core::message::ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomSetMemberMessage")
        .Property("m_primaryKey", &RoomSetMemberMessage::m_primaryKey)
        .Property("m_properties", &RoomSetMemberMessage::m_properties);
}

} // namespace nolva::client::room::message
