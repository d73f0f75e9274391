/*
 * Describes the answer to a direct relay, which adds no property to DefaultResponseMessage.
 */
#include "client/room/message/RoomDirectRelayResponse.h"

namespace nolva::client::room::message
{

void RoomDirectRelayResponse::Describe(net::object::ClassDescription<RoomDirectRelayResponse>& description)
{
    // Only the wire name separates it from the other empty relay answers.
    description.DisplayName("RoomDirectRelayResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.room.message.RoomDirectRelayResponse");
}

} // namespace nolva::client::room::message
