/*
 * Describes the relay answer to the object layer by its base class and wire name, adding no
 * property of its own.
 */
#include "client/room/message/RoomRelayResponse.h"

namespace nolva::client::room::message
{

void RoomRelayResponse::Describe(net::object::ClassDescription<RoomRelayResponse>& description)
{
    description.DisplayName("RoomRelayResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomRelayResponse");
}

} // namespace nolva::client::room::message
