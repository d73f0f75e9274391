// What the room service tells the services that depend on its rooms: the server's directory of node rooms
// hears each room as it is after a change and its end, so that a search through the master sees every room
// as its room listener holds it; the services that live inside rooms hear who joined and who left.
#pragma once

#include "client/core/UID.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "devserver/Connection.h"

#include <cstdint>
#include <string>

namespace nolva::devserver
{

// Called by the room service on the server's thread, inside the request (or close) that changed the room,
// each listener in the order it was added; an implementation must not call back into the room service's
// requests (reading its rooms with GetMembers is fine). Each call a listener does not need does nothing.
class RoomChangeListener
{
public:
    virtual ~RoomChangeListener() = default;

    // After a create, a join, a leave or kick that leaves members, an owner change or a set. room is the
    // stored model (its m_password always null); passwordProtected says whether a join needs a password.
    virtual void OnRoomChanged(Transport /*transport*/,
                               const client::match::room::model::CustomizableMatchRoom& /*room*/,
                               bool /*passwordProtected*/)
    {
    }
    // Before a join (not by creating the room) changes anything or sends anything: 0 lets it go on, any other
    // code refuses it with that code, `detail` saying why in the refusal's log line. The first listener
    // that refuses decides; the others are not asked.
    virtual std::int32_t AdmitJoin(std::int64_t /*roomId*/, std::uint64_t /*connectionId*/,
                                   std::string& /*detail*/)
    {
        return 0;
    }
    // The connection joined the room (not by creating it), after the room service queued the join
    // notification to the others.
    virtual void OnMemberJoined(std::int64_t /*roomId*/, std::uint64_t /*connectionId*/) {}
    // The user left the room, was kicked from it or closed its connection, and the room still has members:
    // after the room service queued the leave notification and, when the owner went, the room's update.
    virtual void OnMemberLeft(std::int64_t /*roomId*/, const client::core::UID& /*uid*/) {}
    // The room is gone (deleted by its owner, or its last member left) and no longer among the rooms.
    virtual void OnRoomRemoved(Transport /*transport*/, std::int64_t /*roomId*/) {}
};

} // namespace nolva::devserver
