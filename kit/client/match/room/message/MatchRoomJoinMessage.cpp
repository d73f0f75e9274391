/*
 * Describes the match join request to the object system; the password is the one field it adds to
 * the general RoomJoinMessage.
 */
#include "client/match/room/message/MatchRoomJoinMessage.h"

namespace nolva::client::match::room::message
{

void MatchRoomJoinMessage::Describe(net::object::ClassDescription<MatchRoomJoinMessage>& description)
{
    description.DisplayName("MatchRoomJoinMessage")
        .Base<client::room::message::RoomJoinMessage>()
        .WireName("kestrune.nolva.server.match.room.message.MatchRoomJoinMessage")
        .Property("m_password", &MatchRoomJoinMessage::m_password);
}

} // namespace nolva::client::match::room::message
