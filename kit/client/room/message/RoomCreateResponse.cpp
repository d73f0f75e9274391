/*
 * Describes the create answer, adding only the creator's member to what CreateResponse holds.
 */
#include "client/room/message/RoomCreateResponse.h"

namespace nolva::client::room::message
{

void RoomCreateResponse::Describe(net::object::ClassDescription<RoomCreateResponse>& description)
{
    // The created room is absent here because m_model is not a member of this class.
    description.DisplayName("RoomCreateResponse")
        .Base<core::message::CreateResponse>()
        .WireName("kestrune.nolva.server.room.message.RoomCreateResponse")
        .Property("m_roomMember", &RoomCreateResponse::m_roomMember);
}

} // namespace nolva::client::room::message
