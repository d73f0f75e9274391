/*
 * Describes the member-set answer to the object layer: base class, wire name and the primary key
 * as the one property of its own.
 */
#include "client/room/message/RoomSetMemberResponse.h"

namespace nolva::client::room::message
{

void RoomSetMemberResponse::Describe(net::object::ClassDescription<RoomSetMemberResponse>& description)
{
    description.DisplayName("RoomSetMemberResponse")
        .Base<core::message::ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomSetMemberResponse")
        .Property("m_primaryKey", &RoomSetMemberResponse::m_primaryKey);
}

} // namespace nolva::client::room::message
