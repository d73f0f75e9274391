// The error codes 5000 to 5011 of the room service: the room server's refusals, and 5001, which the room
// clients also make themselves for an operation that needs a room they are not in.
#pragma once

#include "client/core/error/ErrorTable.h"

#include <cstdint>

// Name, code, sentence: the enum below, the formatter's rows and the names "RoomErrorCode::name".
#define NOLVA_ROOM_ERROR_CODES(X)                                                                            \
    X(MessageLimitReached, 5000, "Message limit reached")                                                    \
    X(NotRoomMember, 5001, "Not room member")                                                                \
    X(NotRoomOwner, 5002, "Not room owner")                                                                  \
    X(RoomFullOfMembers, 5003, "The room is full of members")                                                \
    X(RoomNotFound, 5004, "Room not found")                                                                  \
    X(RoomMemberNotFound, 5005, "Room member not found")                                                     \
    X(NotAllowedForOtherRoomMember, 5006, "Not allowed for other room member")                               \
    X(AlreadyInRoom, 5007, "Already in the room")                                                            \
    X(WrongRoomPassword, 5008, "Wrong room password")                                                        \
    X(RoomNotJoinable, 5009, "The room is not joinable")                                                     \
    X(NoRoomsAvailable, 5010, "No rooms available")                                                          \
    X(MaxRoomCountReached, 5011, "Max room count reached")

namespace nolva::client::room::error
{

enum RoomErrorCode : std::int32_t
{
    NOLVA_ROOM_ERROR_CODES(NOLVA_ERROR_ENUMERATOR)
};

} // namespace nolva::client::room::error
