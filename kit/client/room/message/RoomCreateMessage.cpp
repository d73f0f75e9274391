/*
 * Describes the create request for the object layer: its base, its wire name and the two fields it
 * adds to CreateMessage.
 */
#include "client/room/message/RoomCreateMessage.h"

namespace nolva::client::room::message
{

void RoomCreateMessage::Describe(net::object::ClassDescription<RoomCreateMessage>& description)
{
    // Property strings and member pointers are separate, so renaming a member needs both changed.
    description.DisplayName("RoomCreateMessage")
        .Base<core::message::CreateMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomCreateMessage")
        .Property("m_roomMemberProperties", &RoomCreateMessage::m_roomMemberProperties)
        .Property("m_joinImmediately", &RoomCreateMessage::m_joinImmediately);
}

} // namespace nolva::client::room::message
