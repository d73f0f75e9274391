/*
 * Describes the culled relay's answer, with no properties beyond the base.
 */
#include "client/room/message/RoomRelayCulledResponse.h"

namespace nolva::client::room::message
{

void RoomRelayCulledResponse::Describe(net::object::ClassDescription<RoomRelayCulledResponse>& description)
{
    // The culling package in the wire name sets it apart from plain relay answers.
    description.DisplayName("RoomRelayCulledResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.culling.message.RoomRelayCulledResponse");
}

} // namespace nolva::client::room::message
