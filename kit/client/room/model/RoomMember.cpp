/*
 * Describes the member base class to the object layer; user id and room id are not properties
 * here.
 */
#include "client/room/model/RoomMember.h"

namespace nolva::client::room::model
{

void RoomMember::Describe(net::object::ClassDescription<RoomMember>& description)
{
    description.DisplayName("RoomMember")
        .Base<core::model::Model>()
        .WireName("kestrune.nolva.server.room.model.RoomMember");
}

} // namespace nolva::client::room::model
