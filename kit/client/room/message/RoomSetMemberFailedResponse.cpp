/*
 * Describes the refused member set to the object layer: its base class, its wire name and one own
 * property, the primary key, bound by member pointer.
 */
#include "client/room/message/RoomSetMemberFailedResponse.h"

namespace nolva::client::room::message
{

void RoomSetMemberFailedResponse::Describe(
    net::object::ClassDescription<RoomSetMemberFailedResponse>& description)
{
    description.DisplayName("RoomSetMemberFailedResponse")
        .Base<core::message::ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomSetMemberFailedResponse")
        .Property("m_primaryKey", &RoomSetMemberFailedResponse::m_primaryKey);
}

} // namespace nolva::client::room::message
