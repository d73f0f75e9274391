/*
 * Describes the match service's directory room to the object system, adding its record key, two
 * flags, state and name to NodeRoom.
 */
#include "client/match/node/model/MatchServerNodeRoom.h"

namespace nolva::client::match::node::model
{

void MatchServerNodeRoom::Describe(net::object::ClassDescription<MatchServerNodeRoom>& description)
{
    // A password shows up here only as the m_isPasswordProtected flag, whereas MatchRoom registers
    // m_password itself.
    description.DisplayName("MatchServerNodeRoom")
        .Base<client::node::model::NodeRoom>()
        .WireName("kestrune.nolva.server.match.node.model.MatchServerNodeRoom")
        .Property("m_primaryKey", &MatchServerNodeRoom::m_primaryKey)
        .Property("m_isPasswordProtected", &MatchServerNodeRoom::m_isPasswordProtected)
        .Property("m_isJoinable", &MatchServerNodeRoom::m_isJoinable)
        .Property("m_state", &MatchServerNodeRoom::m_state)
        .Property("m_name", &MatchServerNodeRoom::m_name);
}

} // namespace nolva::client::match::node::model
