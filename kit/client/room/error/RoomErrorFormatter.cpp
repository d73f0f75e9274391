#include "client/room/error/RoomErrorFormatter.h"

#include "client/core/error/ErrorTable.h"

namespace nolva::client::room::error
{
namespace
{

using core::error::ErrorTable;

constexpr ErrorTable<12> kTable{
    5000,
    {
        {"RoomErrorCode::MessageLimitReached", "Message limit reached"},
        {"RoomErrorCode::NotRoomMember", "Not room member"},
        {"RoomErrorCode::NotRoomOwner", "Not room owner"},
        {"RoomErrorCode::RoomFullOfMembers", "The room is full of members"},
        {"RoomErrorCode::RoomNotFound", "Room not found"},
        {"RoomErrorCode::RoomMemberNotFound", "Room member not found"},
        {"RoomErrorCode::NotAllowedForOtherRoomMember", "Not allowed for other room member"},
        {"RoomErrorCode::AlreadyInRoom", "Already in the room"},
        {"RoomErrorCode::WrongRoomPassword", "Wrong room password"},
        {"RoomErrorCode::RoomNotJoinable", "The room is not joinable"},
        {"RoomErrorCode::NoRoomsAvailable", "No rooms available"},
        {"RoomErrorCode::MaxRoomCountReached", "Max room count reached"},
    }};

} // namespace

const char* RoomErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string RoomErrorFormatter::GetErrorMessage(std::int32_t code) const { return kTable.GetMessage(code); }

} // namespace nolva::client::room::error
