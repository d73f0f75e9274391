/*
 * Describes the customizable room member to the object system; the property map is its only
 * addition, since id, user, room and name come from MatchRoomMember.
 */
#include "client/match/room/model/CustomizableMatchRoomMember.h"

namespace nolva::client::match::room::model
{

void CustomizableMatchRoomMember::Describe(
    net::object::ClassDescription<CustomizableMatchRoomMember>& description)
{
    description.DisplayName("CustomizableMatchRoomMember")
        .Base<MatchRoomMember>()
        .WireName("kestrune.nolva.server.match.room.model.CustomizableMatchRoomMember")
        .Property("m_properties", &CustomizableMatchRoomMember::m_properties);
}

} // namespace nolva::client::match::room::model
