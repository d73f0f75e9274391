// The room and member models on the wire and as the clients use them: values in name order, base values
// first, the abstract bases that make nothing, and the accessors the clients read through.
#include "support/LogCapture.h"
#include "support/RoomTestSupport.h"

#include "client/match/room/model/MatchRoom.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "client/room/message/RoomSetMemberNotification.h"
#include "client/room/model/Room.h"
#include "client/room/model/RoomMember.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::client::room::test
{
namespace
{

using match::room::model::MatchRoom;
using match::room::model::MatchRoomMember;
using net::object::MetaClass;
using net::object::MetaClassT;

// Each test gets a new fixture from gtest, so the classes are registered before its body runs and
// the log capture lasts for that test alone.
class RoomModelsTest : public ::testing::Test
{
protected:
    // Runs again for each test in the same process, so the registration has to bear being
    // repeated.
    void SetUp() override { RegisterRoomTestClasses(); }

    LogCapture m_log;
};

// One golden row: the object is built on demand by make, and bytes is the hex text that it must
// write and be read from.
struct Layout
{
    const char* name;
    std::function<ObjectPtr()> make;
    std::string bytes;
};

// A function rather than a constant at namespace scope, so the heads and class ids are worked out
// when the test body runs, after SetUp.
std::vector<Layout> Layouts()
{
    // Values follow the class head with no names, so position alone tells them apart. In the first
    // row 04 is the capacity, c2 is false for joinable, 02 is the member count, and the last 03 is
    // the state. The id 1 << 32 no longer fits 32 bits, so it takes the nine-byte form cf 00 00 00
    // 01 00 00 00 00.
    return {
        {"MatchRoom: capacity, joinable, count, name, owner, password, id, state",
         []
         {
             auto room = std::make_shared<MatchRoom>();
             room->m_primaryKey = 1LL << 32;
             room->m_ownerUid = User(1);
             room->m_name = Text("r");
             room->m_capacity = 4;
             room->m_memberCount = 2;
             room->m_password = Text("pw");
             room->m_state = 3;
             return room;
         },
         Head<MatchRoom>(8) + " 04 c2 02 " + TextHex("r") + " " + UserHex(1) + " " + TextHex("pw") +
             " cf 00 00 00 01 00 00 00 00 03"},
        {"MatchRoom with nils", [] { return std::make_shared<MatchRoom>(); },
         Head<MatchRoom>(8) + " 00 c2 00 c0 c0 c0 00 00"},
        {"MatchRoomMember: name first, uid last",
         []
         {
             // The member's name is a plain string, written as a1 6d, whereas a room's name is a
             // text object that can be nil. Key 3 and room 7 follow, then the uid.
             auto member = std::make_shared<MatchRoomMember>();
             member->m_primaryKey = 3;
             member->m_uid = User(2);
             member->m_roomId = 7;
             member->m_name = "m";
             return member;
         },
         Head<MatchRoomMember>(4) + " a1 6d 03 07 " + UserHex(2)},
        {"CustomizableMatchRoom: 18 values, key8 the sixteenth, stringKey last",
         []
         {
             // Eighteen values are too many for the one-byte array head, which ends at 15, hence
             // dc 00 12. Setting only the first and eighth keys to 1.5 (3f f8 and six zero bytes)
             // marks both ends of the run of eight doubles, with six zeros between them.
             auto room = MakeRoom(7);
             room->m_key1 = 1.5;
             room->m_key8 = 1.5;
             room->m_stringKey = "s";
             room->m_properties = {{"a", Text("x")}};
             return room;
         },
         "d6 0f " + IdHexOf<CustomizableMatchRoom>() + " dc 00 12 08 c3 01 " + TextHex("r") + " " +
             UserHex(1) + " c0 07 00 cb 3f f8 00 00 00 00 00 00 " + kZeroDouble + " " + kZeroDouble + " " +
             kZeroDouble + " " + kZeroDouble + " " + kZeroDouble + " " + kZeroDouble +
             " cb 3f f8 00 00 00 00 00 00 81 a1 61 " + TextHex("x") + " a1 73"},
        {"the test room", [] { return MakeRoom(7); }, RoomHex(7)},
        {"CustomizableMatchRoomMember: the four of its base, then properties",
         []
         {
             // The head counts five values: name, key 3, room 7 and uid from the base, then the
             // property map, where 81 announces one entry.
             auto member = MakeMember(3, 2, 7);
             member->m_properties = {{"a", Text("x")}};
             return member;
         },
         Head<CustomizableMatchRoomMember>(5) + " a1 6d 03 07 " + UserHex(2) + " 81 a1 61 " + TextHex("x")},
    };
}

TEST_F(RoomModelsTest, LayoutsBothWaysAndEveryTruncation)
{
    for (const Layout& c : Layouts())
    {
        SCOPED_TRACE(c.name);
        // The object that was read is kept, because the check below writes it again: a field lost
        // in reading would change the bytes.
        const ObjectPtr read = ExpectBothWays(*c.make(), c.bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(ToHex(Encode(read)), NormalHex(c.bytes));
        ExpectEveryPrefixFails(FromHex(c.bytes));
    }
}

TEST_F(RoomModelsTest, ClassesAndAccessors)
{
    // Expected identity of one class. The meta classes are compared by pointer, so a second
    // instance for the same class would fail here.
    struct Case
    {
        const MetaClass* metaClass;
        const char* wireName;
        const MetaClass* base;
        // False for the two abstract bases, whose meta class must return null from CreateShared.
        bool creatable;
    };
    const Case cases[] = {
        {MetaClassT<model::Room>::GetInstance(), "kestrune.nolva.server.room.model.Room",
         MetaClassT<core::model::Model>::GetInstance(), false},
        {MetaClassT<model::RoomMember>::GetInstance(), "kestrune.nolva.server.room.model.RoomMember",
         MetaClassT<core::model::Model>::GetInstance(), false},
        {MetaClassT<MatchRoom>::GetInstance(), "kestrune.nolva.server.match.room.model.MatchRoom",
         MetaClassT<model::Room>::GetInstance(), true},
        {MetaClassT<MatchRoomMember>::GetInstance(), "kestrune.nolva.server.match.room.model.MatchRoomMember",
         MetaClassT<model::RoomMember>::GetInstance(), true},
        {RoomClass(), "kestrune.nolva.server.match.room.model.CustomizableMatchRoom",
         MetaClassT<MatchRoom>::GetInstance(), true},
        {MemberClass(), "kestrune.nolva.server.match.room.model.CustomizableMatchRoomMember",
         MetaClassT<MatchRoomMember>::GetInstance(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wireName);
        EXPECT_EQ(c.metaClass->GetName(), c.wireName);
        // Hashing the wire name must lead back to the same meta class, which ties the name, the
        // class id and the registration together.
        EXPECT_EQ(MetaClass::FindByClassId(net::object::SuperFastHash(c.wireName)), c.metaClass);
        // Asserted, not merely expected, because the next line indexes the first base.
        ASSERT_EQ(c.metaClass->GetBases().size(), 1u);
        EXPECT_EQ(c.metaClass->GetBases()[0].metaClass, c.base);
        EXPECT_EQ(c.metaClass->CreateShared() != nullptr, c.creatable);
    }

    const auto room = MakeRoom(7);
    // Both pointers share one object, so a key set through the base must show in the derived
    // room's field.
    const std::shared_ptr<model::Room> asRoom = room;
    EXPECT_EQ(asRoom->GetPrimaryKey(), 7);
    // An id above 32 bits shows that the accessors don't narrow it.
    asRoom->SetPrimaryKey(1LL << 40);
    EXPECT_EQ(room->m_primaryKey, 1LL << 40);

    const std::shared_ptr<model::RoomMember> member = MakeMember(3, 2, 7);
    EXPECT_EQ(member->GetPrimaryKey(), 3);
    EXPECT_EQ(member->GetRoomId(), 7);
    // Compared by content through Compare, where 0 means equal, not by pointer.
    EXPECT_EQ(member->GetUid()->Compare(*User(2)), 0);
    member->SetUid(User(9));
    member->SetRoomId(8);
    EXPECT_EQ(member->GetUid()->Compare(*User(9)), 0);
    EXPECT_EQ(member->GetRoomId(), 8);

    // The cast is unchecked; it relies on RoomClass making a CustomizableMatchRoom. A new room has
    // null for its owner, name and password, but an empty string and map for the other two.
    const auto made = std::static_pointer_cast<CustomizableMatchRoom>(RoomClass()->CreateShared());
    EXPECT_EQ(made->m_ownerUid, nullptr);
    EXPECT_EQ(made->m_name, nullptr);
    EXPECT_EQ(made->m_password, nullptr);
    EXPECT_TRUE(made->m_stringKey.empty());
    EXPECT_TRUE(made->m_properties.empty());
}

// A room in a member's place is refused: the member fields are typed.
TEST_F(RoomModelsTest, AMemberFieldTakesOnlyAMember)
{
    // The room's bytes are the same ones that read well as a row of the layout test, so the
    // refusal can only come from where they stand.
    const std::string bytes =
        GenericHead<room::message::RoomSetMemberNotification>(MemberClass(), 1) + " " + RoomHex(7);
    EXPECT_FALSE(Decode(FromHex(bytes)).ok);
}

} // namespace
} // namespace nolva::client::room::test
