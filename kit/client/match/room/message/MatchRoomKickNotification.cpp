/*
 * Describes the kick notice to the object system.
 */
#include "client/match/room/message/MatchRoomKickNotification.h"

namespace nolva::client::match::room::message
{

void MatchRoomKickNotification::Describe(
    net::object::ClassDescription<MatchRoomKickNotification>& description)
{
    // Only the room id is registered; unlike the request and its answers, the notice has no player
    // uid field.
    description.DisplayName("MatchRoomKickNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.match.room.message.MatchRoomKickNotification")
        .Property("m_roomId", &MatchRoomKickNotification::m_roomId);
}

} // namespace nolva::client::match::room::message
