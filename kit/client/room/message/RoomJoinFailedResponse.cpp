/*
 * Describes a refused join, adding the room's key to the failure base.
 */
#include "client/room/message/RoomJoinFailedResponse.h"

namespace nolva::client::room::message
{

void RoomJoinFailedResponse::Describe(net::object::ClassDescription<RoomJoinFailedResponse>& description)
{
    // ParameterFailureMessage is the base here, whereas the successful answer derives from
    // ParameterResponseMessage.
    description.DisplayName("RoomJoinFailedResponse")
        .Base<core::message::ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomJoinFailedResponse")
        .Property("m_primaryKey", &RoomJoinFailedResponse::m_primaryKey);
}

} // namespace nolva::client::room::message
