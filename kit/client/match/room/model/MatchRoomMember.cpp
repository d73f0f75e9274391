/*
 * Describes the match room member to the object system, adding four fields to the general
 * RoomMember.
 */
#include "client/match/room/model/MatchRoomMember.h"

namespace nolva::client::match::room::model
{

void MatchRoomMember::Describe(net::object::ClassDescription<MatchRoomMember>& description)
{
    // m_uid is registered before m_primaryKey, although the class declares them the other way
    // round.
    description.DisplayName("MatchRoomMember")
        .Base<client::room::model::RoomMember>()
        .WireName("kestrune.nolva.server.match.room.model.MatchRoomMember")
        .Property("m_uid", &MatchRoomMember::m_uid)
        .Property("m_primaryKey", &MatchRoomMember::m_primaryKey)
        .Property("m_roomId", &MatchRoomMember::m_roomId)
        .Property("m_name", &MatchRoomMember::m_name);
}

} // namespace nolva::client::match::room::model
