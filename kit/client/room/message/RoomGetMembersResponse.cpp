/*
 * Describes the answer that brings a room's members as one collection.
 */
#include "client/room/message/RoomGetMembersResponse.h"

namespace nolva::client::room::message
{

void RoomGetMembersResponse::Describe(net::object::ClassDescription<RoomGetMembersResponse>& description)
{
    // No room key is among the properties, so this class does not itself say which room was asked
    // about.
    description.DisplayName("RoomGetMembersResponse")
        .Base<core::message::ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomGetMembersResponse")
        .Property("m_memberCollection", &RoomGetMembersResponse::m_memberCollection);
}

} // namespace nolva::client::room::message
