/*
 * Describes the empty answer to a culled direct relay: a base and a wire name, without properties
 * of its own.
 */
#include "client/room/message/RoomDirectRelayCulledResponse.h"

namespace nolva::client::room::message
{

void RoomDirectRelayCulledResponse::Describe(
    net::object::ClassDescription<RoomDirectRelayCulledResponse>& description)
{
    // The wire name uses the culling package, like its request.
    description.DisplayName("RoomDirectRelayCulledResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.culling.message.RoomDirectRelayCulledResponse");
}

} // namespace nolva::client::room::message
