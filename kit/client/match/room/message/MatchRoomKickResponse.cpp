/*
 * Describes the successful answer to a kick to the object system, as a parameterized response.
 */
#include "client/match/room/message/MatchRoomKickResponse.h"

namespace nolva::client::match::room::message
{

void MatchRoomKickResponse::Describe(net::object::ClassDescription<MatchRoomKickResponse>& description)
{
    // The fields match those of MatchRoomKickFailedResponse; the base class is what tells success
    // from refusal.
    description.DisplayName("MatchRoomKickResponse")
        .Base<core::message::ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.match.room.message.MatchRoomKickResponse")
        .Property("m_roomId", &MatchRoomKickResponse::m_roomId)
        .Property("m_kickedPlayerUid", &MatchRoomKickResponse::m_kickedPlayerUid);
}

} // namespace nolva::client::match::room::message
