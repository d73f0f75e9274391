/*
 * Describes the join answer, which gives the joining client the room and its members in one
 * message.
 */
#include "client/room/message/RoomJoinResponse.h"

namespace nolva::client::room::message
{

void RoomJoinResponse::Describe(net::object::ClassDescription<RoomJoinResponse>& description)
{
    // The client's own member has its own property, apart from the others, so a full member list
    // needs both.
    description.DisplayName("RoomJoinResponse")
        .Base<core::message::ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomJoinResponse")
        .Property("m_room", &RoomJoinResponse::m_room)
        .Property("m_joinedMember", &RoomJoinResponse::m_joinedMember)
        .Property("m_otherRoomMembers", &RoomJoinResponse::m_otherRoomMembers);
}

} // namespace nolva::client::room::message
