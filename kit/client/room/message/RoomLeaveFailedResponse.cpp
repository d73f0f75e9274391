/*
 * Describes a refused leave: the failure base plus the key of the room concerned.
 */
#include "client/room/message/RoomLeaveFailedResponse.h"

namespace nolva::client::room::message
{

void RoomLeaveFailedResponse::Describe(net::object::ClassDescription<RoomLeaveFailedResponse>& description)
{
    // Its one property matches RoomJoinFailedResponse, so the wire name tells which request was
    // refused.
    description.DisplayName("RoomLeaveFailedResponse")
        .Base<core::message::ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomLeaveFailedResponse")
        .Property("m_primaryKey", &RoomLeaveFailedResponse::m_primaryKey);
}

} // namespace nolva::client::room::message
