/*
 * Describes the refusal of a kick to the object system, as a failure message with a type
 * parameter.
 */
#include "client/match/room/message/MatchRoomKickFailedResponse.h"

namespace nolva::client::match::room::message
{

void MatchRoomKickFailedResponse::Describe(
    net::object::ClassDescription<MatchRoomKickFailedResponse>& description)
{
    // Room id and player uid carry the same names as in MatchRoomKickMessage.
    description.DisplayName("MatchRoomKickFailedResponse")
        .Base<core::message::ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.match.room.message.MatchRoomKickFailedResponse")
        .Property("m_roomId", &MatchRoomKickFailedResponse::m_roomId)
        .Property("m_kickedPlayerUid", &MatchRoomKickFailedResponse::m_kickedPlayerUid);
}

} // namespace nolva::client::match::room::message
