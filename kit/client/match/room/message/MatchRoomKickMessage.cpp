/*
 * Describes the kick request to the object system: a parameterized request naming the room and the
 * player to remove.
 */
#include "client/match/room/message/MatchRoomKickMessage.h"

namespace nolva::client::match::room::message
{

void MatchRoomKickMessage::Describe(net::object::ClassDescription<MatchRoomKickMessage>& description)
{
    // The success and failure answers register these same two fields.
    description.DisplayName("MatchRoomKickMessage")
        .Base<core::message::ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.match.room.message.MatchRoomKickMessage")
        .Property("m_roomId", &MatchRoomKickMessage::m_roomId)
        .Property("m_kickedPlayerUid", &MatchRoomKickMessage::m_kickedPlayerUid);
}

} // namespace nolva::client::match::room::message
