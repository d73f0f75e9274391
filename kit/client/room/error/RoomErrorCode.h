// The error codes 5000 to 5011 of the room service: the room server's refusals, and 5001, which the room
// clients also make themselves for an operation that needs a room they are not in.
#pragma once

#include <cstdint>

namespace nolva::client::room::error
{

enum RoomErrorCode : std::int32_t
{
    MessageLimitReached = 5000,
    NotRoomMember = 5001,
    NotRoomOwner = 5002,
    RoomFullOfMembers = 5003,
    RoomNotFound = 5004,
    RoomMemberNotFound = 5005,
    NotAllowedForOtherRoomMember = 5006,
    AlreadyInRoom = 5007,
    WrongRoomPassword = 5008,
    RoomNotJoinable = 5009,
    NoRoomsAvailable = 5010,
    MaxRoomCountReached = 5011,
};

} // namespace nolva::client::room::error
