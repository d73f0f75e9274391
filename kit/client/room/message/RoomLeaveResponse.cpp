/*
 * Describes the successful answer to a leave, which returns just the room's key.
 */
#include "client/room/message/RoomLeaveResponse.h"

namespace nolva::client::room::message
{

void RoomLeaveResponse::Describe(net::object::ClassDescription<RoomLeaveResponse>& description)
{
    // RoomLeaveFailedResponse has the same property on the failure base instead.
    description.DisplayName("RoomLeaveResponse")
        .Base<core::message::ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomLeaveResponse")
        .Property("m_primaryKey", &RoomLeaveResponse::m_primaryKey);
}

} // namespace nolva::client::room::message
