// What the room service tells the server's directory of node rooms: each room as it is after a change,
// in the same step as the change, and the end of each room, so that a search through the master sees
// every room as its room listener holds it.
#pragma once

#include "client/match/room/model/CustomizableMatchRoom.h"
#include "devserver/Connection.h"

#include <cstdint>

namespace nolva::devserver
{

// Called by the room service on the server's thread, inside the request (or close) that changed the room;
// an implementation must not call back into the room service.
class RoomChangeListener
{
public:
    virtual ~RoomChangeListener() = default;

    // After a create, a join, a leave or kick that leaves members, an owner change or a set. room is the
    // stored model (its m_password always null); passwordProtected says whether a join needs a password.
    virtual void OnRoomChanged(Transport transport,
                               const client::match::room::model::CustomizableMatchRoom& room,
                               bool passwordProtected) = 0;
    // After a delete, or when the last member left.
    virtual void OnRoomRemoved(Transport transport, std::int64_t roomId) = 0;
};

} // namespace nolva::devserver
