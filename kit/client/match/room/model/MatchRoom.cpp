/*
 * Describes the match room to the object system: record key, owner, name, capacity, member count,
 * password, state and joinable flag on top of the general Room.
 */
#include "client/match/room/model/MatchRoom.h"

namespace nolva::client::match::room::model
{

void MatchRoom::Describe(net::object::ClassDescription<MatchRoom>& description)
{
    // The wire name is a literal, so renaming the C++ class or namespace leaves it unchanged.
    description.DisplayName("MatchRoom")
        .Base<client::room::model::Room>()
        .WireName("kestrune.nolva.server.match.room.model.MatchRoom")
        .Property("m_primaryKey", &MatchRoom::m_primaryKey)
        .Property("m_ownerUid", &MatchRoom::m_ownerUid)
        .Property("m_name", &MatchRoom::m_name)
        .Property("m_capacity", &MatchRoom::m_capacity)
        .Property("m_memberCount", &MatchRoom::m_memberCount)
        .Property("m_password", &MatchRoom::m_password)
        .Property("m_state", &MatchRoom::m_state)
        .Property("m_isJoinable", &MatchRoom::m_isJoinable);
}

} // namespace nolva::client::match::room::model
