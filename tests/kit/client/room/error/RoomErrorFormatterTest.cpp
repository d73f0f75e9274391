// The room error names and sentences in full, the bounds of their range, and the formatter list that names
// a room code once the room classes are registered.
#include "client/room/error/RoomErrorFormatter.h"

#include "client/core/error/ErrorFormatterList.h"
#include "client/room/RegisterRoomClasses.h"
#include "client/room/error/RoomErrorCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace nolva::client::room::error
{
namespace
{

// Holds the room error formatter to a table of codes with their names and sentences, then asks it
// for codes outside that range. The second test goes through the shared formatter list instead,
// where registering the room classes adds the room names beside the standard ones. The two answer
// an unknown code differently: the formatter's name is null, the list's name is a text.
struct Row
{
    std::int32_t code;
    const char* name;
    const char* sentence;
};

// The order counts: the test expects row i to have code 5000 + i, so WrongRoomPassword at index 8
// is 5008 and the last row is 5011.
constexpr Row kRows[] = {
    {MessageLimitReached, "RoomErrorCode::MessageLimitReached", "Message limit reached"},
    {NotRoomMember, "RoomErrorCode::NotRoomMember", "Not room member"},
    {NotRoomOwner, "RoomErrorCode::NotRoomOwner", "Not room owner"},
    {RoomFullOfMembers, "RoomErrorCode::RoomFullOfMembers", "The room is full of members"},
    {RoomNotFound, "RoomErrorCode::RoomNotFound", "Room not found"},
    {RoomMemberNotFound, "RoomErrorCode::RoomMemberNotFound", "Room member not found"},
    {NotAllowedForOtherRoomMember, "RoomErrorCode::NotAllowedForOtherRoomMember",
     "Not allowed for other room member"},
    {AlreadyInRoom, "RoomErrorCode::AlreadyInRoom", "Already in the room"},
    {WrongRoomPassword, "RoomErrorCode::WrongRoomPassword", "Wrong room password"},
    {RoomNotJoinable, "RoomErrorCode::RoomNotJoinable", "The room is not joinable"},
    {NoRoomsAvailable, "RoomErrorCode::NoRoomsAvailable", "No rooms available"},
    {MaxRoomCountReached, "RoomErrorCode::MaxRoomCountReached", "Max room count reached"},
};

TEST(RoomErrorFormatterTest, EveryCodeAndTheBounds)
{
    const RoomErrorFormatter formatter;
    std::int32_t expected = 5000;
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, expected++);
        ASSERT_NE(formatter.GetErrorCodeName(row.code), nullptr);
        EXPECT_STREQ(formatter.GetErrorCodeName(row.code), row.name);
        EXPECT_EQ(formatter.GetErrorMessage(row.code), row.sentence);
    }
    // 4999 and 5012 lie just outside the range. The two extremes catch a bounds check that
    // subtracts 5000 first, which would overflow at the minimum.
    const std::int32_t outside[] = {4999,
                                    5012,
                                    -5001,
                                    0,
                                    std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()};
    for (const std::int32_t code : outside)
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(formatter.GetErrorCodeName(code), nullptr);
        EXPECT_EQ(formatter.GetErrorMessage(code), "Unknown error: " + std::to_string(code));
    }
    // Written out in full, so the expected wording does not depend on std::to_string.
    EXPECT_EQ(formatter.GetErrorMessage(-5001), "Unknown error: -5001");
}

// Registering again (once per client made) appends nothing more, and every lookup stays as it was.
TEST(RoomErrorFormatterTest, JoinsTheListOnce)
{
    RegisterRoomClasses();
    // Taken after the first registration, because another test in the same process may already
    // have registered the classes.
    const std::size_t formatters = core::error::GetErrorFormatters().size();
    EXPECT_STREQ(core::error::GetErrorCodeName(5004), "RoomErrorCode::RoomNotFound");
    EXPECT_STREQ(core::error::GetErrorCodeName(5008), "RoomErrorCode::WrongRoomPassword");
    EXPECT_STREQ(core::error::GetErrorCodeName(5012), "Unknown error");
    RegisterRoomClasses();
    EXPECT_EQ(core::error::GetErrorFormatters().size(), formatters);
    EXPECT_STREQ(core::error::GetErrorCodeName(5004), "RoomErrorCode::RoomNotFound");
    // Code 9 belongs to the standard formatter, and the added room formatter must not hide it.
    EXPECT_STREQ(core::error::GetErrorCodeName(9), "StandardErrorCode::RequestTimeout");
}

} // namespace
} // namespace nolva::client::room::error
