// The arguments of the room client's own events: plain holders of the room (and member) the event is
// about, as they were when it was raised.
#pragma once

#include "client/room/model/Room.h"
#include "client/room/model/RoomMember.h"

#include <memory>

namespace nolva::client::room
{

struct RoomCreatedEventArgs
{
    // Empty when the create answer carried no room of the client's room class.
    std::shared_ptr<model::Room> room;
};

struct RoomSetEventArgs
{
    // Empty when the client was in no room.
    std::shared_ptr<model::Room> room;
};

struct RoomDeletedEventArgs
{
    std::shared_ptr<model::Room> room;
};

struct RoomJoinedEventArgs
{
    std::shared_ptr<model::Room> room;
    std::shared_ptr<model::RoomMember> member;
};

struct RoomLeftEventArgs
{
    std::shared_ptr<model::Room> room;
    std::shared_ptr<model::RoomMember> member;
};

} // namespace nolva::client::room
