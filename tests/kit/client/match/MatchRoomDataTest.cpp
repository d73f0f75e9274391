// The typed getters of the match-room data: the held room and member come back as match-room objects only
// when their class is one, and a room or member of another class reads as none.
#include "client/match/MatchRoomData.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolva::client::match::test
{
namespace
{

// Rooms and members of the room layer that are not of the match classes.
class OtherRoom final : public client::room::model::Room
{
public:
    std::int64_t GetPrimaryKey() const override { return 1; }
    void SetPrimaryKey(std::int64_t) override {}
};

class OtherMember final : public client::room::model::RoomMember
{
public:
    std::int64_t GetPrimaryKey() const override { return 1; }
    void SetPrimaryKey(std::int64_t) override {}
    const std::shared_ptr<core::UID>& GetUid() const override { return m_uid; }
    void SetUid(std::shared_ptr<core::UID> uid) override { m_uid = std::move(uid); }
    std::int64_t GetRoomId() const override { return 1; }
    void SetRoomId(std::int64_t) override {}

private:
    std::shared_ptr<core::UID> m_uid;
};

TEST(MatchRoomDataTest, TypedGettersReturnTheHeldObjectOnlyWhenItIsOfTheMatchClass)
{
    struct Case
    {
        std::string name;
        std::shared_ptr<client::room::model::Room> room;
        std::shared_ptr<client::room::model::RoomMember> member;
        bool typed;
    };
    const Case cases[] = {
        {"none held", nullptr, nullptr, false},
        {"the room layer's own classes", std::make_shared<OtherRoom>(), std::make_shared<OtherMember>(),
         false},
        {"the match classes", std::make_shared<room::model::MatchRoom>(),
         std::make_shared<room::model::MatchRoomMember>(), true},
        {"subclasses of the match classes", std::make_shared<room::model::CustomizableMatchRoom>(),
         std::make_shared<room::model::CustomizableMatchRoomMember>(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DefaultMatchRoomData data;
        data.SetRoom(c.room);
        data.SetJoinedMember(c.member);
        EXPECT_EQ(data.GetRoom(), c.room);
        EXPECT_EQ(data.GetJoinedMember(), c.member);
        if (c.typed)
        {
            EXPECT_EQ(data.GetMatchRoom().get(), c.room.get());
            EXPECT_EQ(data.GetJoinedMatchRoomMember().get(), c.member.get());
        }
        else
        {
            EXPECT_EQ(data.GetMatchRoom(), nullptr);
            EXPECT_EQ(data.GetJoinedMatchRoomMember(), nullptr);
        }
    }
}

} // namespace
} // namespace nolva::client::match::test
