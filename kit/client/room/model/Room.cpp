/*
 * Describes the room base class to the object layer, without properties of its own.
 */
#include "client/room/model/Room.h"

namespace nolva::client::room::model
{

void Room::Describe(net::object::ClassDescription<Room>& description)
{
    description.DisplayName("Room").Base<core::model::Model>().WireName(
        "kestrune.nolva.server.room.model.Room");
}

} // namespace nolva::client::room::model
