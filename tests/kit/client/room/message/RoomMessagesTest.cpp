// The room service's messages on the wire: every class of the create, join, leave, member, relay, kick and
// notification families both ways (and read back, written again, to the same bytes), every truncation,
// the metaclass facts a reader relies on, and a count that does not fit its class.
#include "support/LogCapture.h"
#include "support/RoomTestSupport.h"

#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "client/match/room/message/MatchRoomKickResponse.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomDeleteNotification.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomDirectRelayResponse.h"
#include "client/room/message/RoomGetMembersMessage.h"
#include "client/room/message/RoomGetMembersResponse.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveFailedResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "client/room/message/RoomSetMemberNotification.h"
#include "client/room/message/RoomSetMemberResponse.h"
#include "client/room/message/RoomSetNotification.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace nolva::client::room::test
{
namespace
{

using namespace room::message;
using namespace match::room::message;
using core::message::ParameterMessage;
using net::object::MetaClass;
using net::object::MetaClassT;

// Checks the room messages against bytes written out by hand. Layouts() pairs a factory for a
// message with the hex it must produce; one test writes and reads back its rows, one cuts their
// bytes short, and a third looks at the fields of a decoded row. The builders at the top fill in
// what a family of messages shares, so a row shows what is particular to it. A second table states
// names, bases and type parameters, and the last test falsifies property counts and expects a
// refusal with a warning.
template <class T>
std::shared_ptr<T> Generic(std::int32_t requestId, const MetaClass* parameter = RoomClass())
{
    auto message = std::make_shared<T>(parameter);
    message->m_requestId = requestId;
    return message;
}

// For messages without a type parameter, whose constructor takes nothing; their rows start with
// Head<T> and not GenericHead<T>.
template <class T>
std::shared_ptr<T> Plain(std::int32_t requestId)
{
    auto message = std::make_shared<T>();
    message->m_requestId = requestId;
    return message;
}

// Adds the error code to what Generic() sets. On the wire the code comes before the request id, so
// 5008 with request 42 reads "cd 13 90 2a".
template <class T>
std::shared_ptr<T> Refusal(std::int32_t errorCode, std::int32_t requestId,
                           const MetaClass* parameter = RoomClass())
{
    auto message = Generic<T>(requestId, parameter);
    message->m_errorCode = errorCode;
    return message;
}

// Sets no request id, since a notification answers no request: its rows go from the header
// straight to the payload.
template <class T>
std::shared_ptr<T> Note(const MetaClass* parameter = RoomClass())
{
    return std::make_shared<T>(parameter);
}

const std::string kName = "a4 6e 61 6d 65";
// 2^32 is the first value that needs more than 32 bits. Cut down to 32 bits it would become 0, so
// a narrowed id shows up in the bytes.
const std::string kTwoTo32 = "cf 00 00 00 01 00 00 00 00";

std::string ListHex(const std::vector<std::string>& items)
{
    // The count is added to 0x90 in a single byte, so two items give 92 and none give 90. This
    // holds for up to 15 items; 16 would give a0, which no longer starts a list in MessagePack.
    std::string hex = "d6 11 ff ff ff ee " + Byte(0x90 + static_cast<std::uint32_t>(items.size()));
    for (const std::string& item : items)
    {
        hex += " " + item;
    }
    return hex;
}

// A row's hex is built together with the table, while its message is built only when make is
// called, so a test that needs the bytes alone creates no messages.
struct Layout
{
    const char* name;
    std::function<ObjectPtr()> make;
    std::string bytes;
};

// Row order matters in one place: ReadValuesLandInTheirFields takes the RoomJoinResponse by its
// index 7, so a row inserted before it has to move that index too. Where a row sets both a request
// id and a room id they differ, so swapping them changes the bytes.
std::vector<Layout> Layouts()
{
    const MetaClass* room = RoomClass();
    const MetaClass* member = MemberClass();
    return {
        {"RoomCreateMessage: request id, room properties, join at once, member properties",
         [=]
         {
             // The join flag is not set here; the c3 in the bytes comes from its default of true,
             // which MetaClassesAndReaderInstances also checks.
             auto m = Generic<RoomCreateMessage>(42);
             m->m_properties = {{"name", Text("r")}};
             m->m_roomMemberProperties = {{"name", Text("m")}};
             return m;
         },
         GenericHead<RoomCreateMessage>(room, 4) + " 2a 81 " + kName + " " + TextHex("r") + " c3 81 " +
             kName + " " + TextHex("m")},
        {"RoomCreateMessage with two empty maps", [] { return Generic<RoomCreateMessage>(42); },
         GenericHead<RoomCreateMessage>(room, 4) + " 2a 80 c3 80"},
        {"RoomCreateResponse with room and member",
         []
         {
             auto m = Generic<RoomCreateResponse>(42);
             m->m_model = MakeRoom(7);
             m->m_roomMember = MakeMember(3, 2, 7);
             return m;
         },
         GenericHead<RoomCreateResponse>(room, 3) + " 2a " + RoomHex(7) + " " + MemberHex(3, 2, 7)},
        {"RoomCreateResponse without a member",
         []
         {
             // No member is set. Its place is filled with c0 and the count stays 3, so a reader
             // can still tell the values apart by position.
             auto m = Generic<RoomCreateResponse>(42);
             m->m_model = MakeRoom(7);
             return m;
         },
         GenericHead<RoomCreateResponse>(room, 3) + " 2a " + RoomHex(7) + " c0"},
        {"RoomJoinMessage with a room id of 2^32",
         []
         {
             auto m = Generic<RoomJoinMessage>(42);
             m->m_primaryKey = 1LL << 32;
             return m;
         },
         GenericHead<RoomJoinMessage>(room, 3) + " 2a " + kTwoTo32 + " 80"},
        {"MatchRoomJoinMessage without a password ends with nil",
         []
         {
             auto m = Generic<MatchRoomJoinMessage>(42);
             m->m_primaryKey = 7;
             m->m_roomMemberProperties = {{"name", Text("m")}};
             return m;
         },
         GenericHead<MatchRoomJoinMessage>(room, 4) + " 2a 07 81 " + kName + " " + TextHex("m") + " c0"},
        {"MatchRoomJoinMessage with a password ends with its string object",
         []
         {
             auto m = Generic<MatchRoomJoinMessage>(42);
             m->m_primaryKey = 7;
             m->m_password = Text("pw");
             return m;
         },
         GenericHead<MatchRoomJoinMessage>(room, 4) + " 2a 07 80 " + TextHex("pw")},
        {"RoomJoinResponse: two type parameters; joined member, others, room",
         []
         {
             // The header is spelled out because it names two classes: 92 and two class ids, then
             // 94 for the four values. The room is set first here but written last, after the
             // joined member and the list of others.
             auto m = std::make_shared<RoomJoinResponse>(RoomClass(), MemberClass());
             m->m_requestId = 42;
             m->m_room = MakeRoom(7);
             m->m_joinedMember = MakeMember(3, 2, 7);
             m->m_otherRoomMembers.m_value = {MakeMember(1, 1, 7, "o")};
             return m;
         },
         "d6 15 " + IdHexOf<RoomJoinResponse>() + " 92 " + IntHex(room->GetClassId()) + " " +
             IntHex(member->GetClassId()) + " 94 2a " + MemberHex(3, 2, 7) + " " +
             ListHex({MemberHex(1, 1, 7, "o")}) + " " + RoomHex(7)},
        {"RoomJoinResponse for a room without other members carries an empty list",
         []
         {
             // The list of others is a value and not a pointer, so one that was never filled is
             // written as a list with count 0 rather than as nil.
             auto m = std::make_shared<RoomJoinResponse>(RoomClass(), MemberClass());
             m->m_requestId = 42;
             m->m_room = MakeRoom(7);
             m->m_joinedMember = MakeMember(3, 2, 7);
             return m;
         },
         "d6 15 " + IdHexOf<RoomJoinResponse>() + " 92 " + IntHex(room->GetClassId()) + " " +
             IntHex(member->GetClassId()) + " 94 2a " + MemberHex(3, 2, 7) + " " + ListHex({}) + " " +
             RoomHex(7)},
        {"RoomJoinFailedResponse: error code, request id, room id",
         []
         {
             // The bytes 13 90 are 5008, high byte first: 19 * 256 + 144. The room id comes last,
             // after the request id.
             auto m = Refusal<RoomJoinFailedResponse>(5008, 42);
             m->m_primaryKey = 7;
             return m;
         },
         GenericHead<RoomJoinFailedResponse>(room, 3) + " cd 13 90 2a 07"},
        {"RoomLeaveMessage",
         []
         {
             auto m = Generic<RoomLeaveMessage>(42);
             m->m_primaryKey = 7;
             return m;
         },
         GenericHead<RoomLeaveMessage>(room, 2) + " 2a 07"},
        {"RoomLeaveResponse",
         []
         {
             auto m = Generic<RoomLeaveResponse>(42);
             m->m_primaryKey = 7;
             return m;
         },
         GenericHead<RoomLeaveResponse>(room, 2) + " 2a 07"},
        {"RoomLeaveFailedResponse",
         []
         {
             auto m = Refusal<RoomLeaveFailedResponse>(5004, 42);
             // A negative id, written as the single byte ff. Read as unsigned it would come back
             // as 255.
             m->m_primaryKey = -1;
             return m;
         },
         GenericHead<RoomLeaveFailedResponse>(room, 3) + " cd 13 8c 2a ff"},
        {"RoomSetMemberMessage under the member class",
         [=]
         {
             // Set-member messages carry the member class as their type parameter, not the room
             // class, and the id in the header changes with it. The key is the member's own id.
             auto m = Generic<RoomSetMemberMessage>(42, member);
             m->m_primaryKey = 3;
             m->m_properties = {{"name", Text("n")}};
             return m;
         },
         GenericHead<RoomSetMemberMessage>(member, 3) + " 2a 03 81 " + kName + " " + TextHex("n")},
        {"RoomSetMemberMessage with an empty map", [=] { return Generic<RoomSetMemberMessage>(42, member); },
         GenericHead<RoomSetMemberMessage>(member, 3) + " 2a 00 80"},
        {"RoomSetMemberResponse",
         [=]
         {
             auto m = Generic<RoomSetMemberResponse>(42, member);
             m->m_primaryKey = 3;
             return m;
         },
         GenericHead<RoomSetMemberResponse>(member, 2) + " 2a 03"},
        {"RoomSetMemberFailedResponse: error code, request id, member id",
         [=]
         {
             auto m = Refusal<RoomSetMemberFailedResponse>(5006, 42, member);
             m->m_primaryKey = 3;
             return m;
         },
         GenericHead<RoomSetMemberFailedResponse>(member, 3) + " cd 13 8e 2a 03"},
        {"RoomGetMembersMessage",
         []
         {
             auto m = Generic<RoomGetMembersMessage>(42);
             m->m_primaryKey = 7;
             return m;
         },
         GenericHead<RoomGetMembersMessage>(room, 2) + " 2a 07"},
        {"RoomGetMembersResponse with two members",
         []
         {
             auto m = Generic<RoomGetMembersResponse>(42);
             m->m_memberCollection.m_value = {MakeMember(1, 1, 7), MakeMember(2, 2, 7)};
             return m;
         },
         GenericHead<RoomGetMembersResponse>(room, 2) + " 2a " +
             ListHex({MemberHex(1, 1, 7), MemberHex(2, 2, 7)})},
        {"RoomGetMembersResponse made empty writes an empty list",
         [] { return Generic<RoomGetMembersResponse>(42); },
         GenericHead<RoomGetMembersResponse>(room, 2) + " 2a " + ListHex({})},
        {"RoomRelayMessage: 7, 42, the relayed object",
         []
         {
             auto m = Plain<RoomRelayMessage>(7);
             m->m_roomId = 42;
             m->m_messageToRelay = Text("hi");
             return m;
         },
         Head<RoomRelayMessage>(3) + " 07 2a " + TextHex("hi")},
        {"RoomRelayMessage with a room id of 2^32 and nothing to relay",
         []
         {
             auto m = Plain<RoomRelayMessage>(7);
             // Two edges at once: an id wider than 32 bits, and a null object that keeps its place
             // as c0 so that the count stays 3.
             m->m_roomId = 1LL << 32;
             return m;
         },
         Head<RoomRelayMessage>(3) + " 07 " + kTwoTo32 + " c0"},
        {"RoomRelayCulledMessage: room id, culling mode, object",
         []
         {
             auto m = Plain<RoomRelayCulledMessage>(7);
             m->m_roomId = 42;
             // The mode goes before the object and not after it, so the bytes are not those of a
             // plain relay with one more value at the end.
             m->m_cullingMode = 1;
             m->m_messageToRelay = Text("hi");
             return m;
         },
         Head<RoomRelayCulledMessage>(4) + " 07 2a 01 " + TextHex("hi")},
        {"RoomDirectRelayMessage: room id before the recipient",
         []
         {
             auto m = Plain<RoomDirectRelayMessage>(7);
             m->m_roomId = 42;
             m->m_to = User(2);
             m->m_messageToRelay = Text("hi");
             return m;
         },
         Head<RoomDirectRelayMessage>(4) + " 07 2a " + UserHex(2) + " " + TextHex("hi")},
        {"RoomDirectRelayMessage without recipient or object",
         []
         {
             auto m = Plain<RoomDirectRelayMessage>(7);
             m->m_roomId = 42;
             return m;
         },
         Head<RoomDirectRelayMessage>(4) + " 07 2a c0 c0"},
        {"RoomDirectRelayCulledMessage: room id, recipient, culling mode, object, under 5",
         []
         {
             auto m = Plain<RoomDirectRelayCulledMessage>(7);
             m->m_roomId = 42;
             m->m_to = User(2);
             // The mode stands between recipient and object, and the count of 5 includes the
             // request id. AWrongCountIsRefused sends this class under 4.
             m->m_cullingMode = 1;
             m->m_messageToRelay = Text("hi");
             return m;
         },
         Head<RoomDirectRelayCulledMessage>(5) + " 07 2a " + UserHex(2) + " 01 " + TextHex("hi")},
        {"RoomRelayResponse holds the request id alone", [] { return Plain<RoomRelayResponse>(7); },
         Head<RoomRelayResponse>(1) + " 07"},
        {"RoomRelayCulledResponse", [] { return Plain<RoomRelayCulledResponse>(7); },
         Head<RoomRelayCulledResponse>(1) + " 07"},
        {"RoomDirectRelayResponse", [] { return Plain<RoomDirectRelayResponse>(7); },
         Head<RoomDirectRelayResponse>(1) + " 07"},
        {"RoomDirectRelayCulledResponse", [] { return Plain<RoomDirectRelayCulledResponse>(7); },
         Head<RoomDirectRelayCulledResponse>(1) + " 07"},
        {"MatchRoomKickMessage: kicked user before room id",
         []
         {
             auto m = Generic<MatchRoomKickMessage>(42);
             // Set in one order, written in another: the user comes before the room id in the
             // bytes, and the same holds for the response and the refusal below.
             m->m_roomId = 7;
             m->m_kickedPlayerUid = User(2);
             return m;
         },
         GenericHead<MatchRoomKickMessage>(room, 3) + " 2a " + UserHex(2) + " 07"},
        {"MatchRoomKickMessage without a user writes nil in its place",
         []
         {
             auto m = Generic<MatchRoomKickMessage>(42);
             // Without the nil, the room id 07 would move into the user's place.
             m->m_roomId = 7;
             return m;
         },
         GenericHead<MatchRoomKickMessage>(room, 3) + " 2a c0 07"},
        {"MatchRoomKickResponse",
         []
         {
             auto m = Generic<MatchRoomKickResponse>(42);
             m->m_roomId = 7;
             m->m_kickedPlayerUid = User(2);
             return m;
         },
         GenericHead<MatchRoomKickResponse>(room, 3) + " 2a " + UserHex(2) + " 07"},
        {"MatchRoomKickFailedResponse: error code, request id, user, room id",
         []
         {
             auto m = Refusal<MatchRoomKickFailedResponse>(5002, 42);
             m->m_roomId = 7;
             m->m_kickedPlayerUid = User(2);
             return m;
         },
         GenericHead<MatchRoomKickFailedResponse>(room, 4) + " cd 13 8a 2a " + UserHex(2) + " 07"},
        {"RoomJoinNotification: the member, then the room id",
         []
         {
             auto m = Note<RoomJoinNotification>();
             m->m_primaryKey = 7;
             m->m_newlyJoinedMember = MakeMember(3, 2, 7);
             return m;
         },
         GenericHead<RoomJoinNotification>(room, 2) + " " + MemberHex(3, 2, 7) + " 07"},
        {"RoomLeaveNotification: the member, then the room id",
         []
         {
             auto m = Note<RoomLeaveNotification>();
             m->m_primaryKey = 7;
             m->m_goneMember = MakeMember(3, 2, 7);
             return m;
         },
         GenericHead<RoomLeaveNotification>(room, 2) + " " + MemberHex(3, 2, 7) + " 07"},
        {"RoomDeleteNotification",
         []
         {
             auto m = Note<RoomDeleteNotification>();
             m->m_primaryKey = 1LL << 32;
             return m;
         },
         GenericHead<RoomDeleteNotification>(room, 1) + " " + kTwoTo32},
        {"RoomSetNotification: the whole room",
         []
         {
             auto m = Note<RoomSetNotification>();
             // The room travels in full and not as a set of changes, so a client can put it in
             // place of the one it holds.
             m->m_room = MakeRoom(7);
             return m;
         },
         GenericHead<RoomSetNotification>(room, 1) + " " + RoomHex(7)},
        {"RoomSetMemberNotification under the member class",
         [=]
         {
             auto m = Note<RoomSetMemberNotification>(member);
             m->m_member = MakeMember(3, 2, 7);
             return m;
         },
         GenericHead<RoomSetMemberNotification>(member, 1) + " " + MemberHex(3, 2, 7)},
        {"RoomRelayNotification: sender, object, room id",
         []
         {
             auto m = std::make_shared<RoomRelayNotification>();
             // The notification names the sender, which the request does not. The order differs
             // too: the request has the room id right after its request id, while here it comes
             // last.
             m->m_fromUid = User(2);
             m->m_roomId = 7;
             m->m_messageToRelay = Text("hi");
             return m;
         },
         Head<RoomRelayNotification>(3) + " " + UserHex(2) + " " + TextHex("hi") + " 07"},
        {"RoomDirectRelayNotification with nils",
         []
         {
             auto m = std::make_shared<RoomDirectRelayNotification>();
             m->m_roomId = 7;
             return m;
         },
         Head<RoomDirectRelayNotification>(3) + " c0 c0 07"},
        {"MatchRoomKickNotification",
         []
         {
             auto m = Note<MatchRoomKickNotification>();
             m->m_roomId = 7;
             return m;
         },
         GenericHead<MatchRoomKickNotification>(room, 1) + " 07"},
    };
}

class RoomMessagesTest : public ::testing::Test
{
protected:
    // Has to run before Layouts(), which asks for class ids while it builds the hex, and before a
    // decode, which needs the classes behind those ids.
    void SetUp() override { RegisterRoomTestClasses(); }

    LogCapture m_log;
};

// Checks a row in three steps: the written bytes against the table, that an object was read back,
// and the bytes of that object written again. The last step finds a value that was read but not
// kept.
TEST_F(RoomMessagesTest, LayoutsBothWays)
{
    for (const Layout& c : Layouts())
    {
        SCOPED_TRACE(c.name);
        const ObjectPtr written = c.make();
        const ObjectPtr read = ExpectBothWays(*written, c.bytes);
        ASSERT_NE(read, nullptr);
        // Every value landed in its field: the copy writes the same bytes.
        EXPECT_EQ(ToHex(Encode(read)), NormalHex(c.bytes));
        // Plain messages have no type parameters and are passed over. For the others the classes
        // read from the header must be the same metaclass objects as in the written message, order
        // included, which matters for the two of RoomJoinResponse.
        if (const auto* generic = dynamic_cast<const ParameterMessage*>(written.get()))
        {
            EXPECT_EQ(dynamic_cast<const ParameterMessage&>(*read).m_parameterClasses,
                      generic->m_parameterClasses);
        }
    }
}

// A cut may fall in the header, in a nested object or just before the last byte, and none of these
// may be taken for a complete message.
TEST_F(RoomMessagesTest, EveryTruncationFails)
{
    for (const Layout& c : Layouts())
    {
        SCOPED_TRACE(c.name);
        ExpectEveryPrefixFails(FromHex(c.bytes));
    }
}

// Looks at fields by name, where the table test compares bytes. The casts to a reference throw
// std::bad_cast if the decoded object is of another class.
TEST_F(RoomMessagesTest, ReadValuesLandInTheirFields)
{
    const Decoded join = Decode(FromHex(Layouts()[7].bytes));
    ASSERT_TRUE(join.ok);
    const auto& response = dynamic_cast<const RoomJoinResponse&>(*join.object);
    ASSERT_NE(response.m_room, nullptr);
    EXPECT_EQ(response.m_room->GetMetaClass(), RoomClass()) << "the room travels as its concrete class";
    EXPECT_EQ(response.m_room->GetPrimaryKey(), 7);
    ASSERT_NE(response.m_joinedMember, nullptr);
    EXPECT_EQ(response.m_joinedMember->GetMetaClass(), MemberClass());
    EXPECT_EQ(response.m_joinedMember->GetPrimaryKey(), 3);
    EXPECT_EQ(response.m_joinedMember->GetRoomId(), 7);
    EXPECT_EQ(response.m_joinedMember->GetUid()->Compare(*User(2)), 0);
    ASSERT_EQ(response.m_otherRoomMembers.m_value.size(), 1u);

    const Decoded kick = Decode(FromHex(GenericHead<MatchRoomKickFailedResponse>(RoomClass(), 4) +
                                        " cd 13 8a 2a " + UserHex(2) + " 07"));
    ASSERT_TRUE(kick.ok);
    const auto& failure = dynamic_cast<const MatchRoomKickFailedResponse&>(*kick.object);
    EXPECT_EQ(failure.GetErrorCode(), 5002);
    EXPECT_EQ(failure.GetRequestId(), 42);
    EXPECT_EQ(failure.m_roomId, 7);

    // The five values in wire order are 7, 2^32, user 2, mode 1 and nil. A small mode after a wide
    // id and a nested object shows that the reader keeps its position.
    const Decoded relay = Decode(
        FromHex(Head<RoomDirectRelayCulledMessage>(5) + " 07 " + kTwoTo32 + " " + UserHex(2) + " 01 c0"));
    ASSERT_TRUE(relay.ok);
    const auto& direct = dynamic_cast<const RoomDirectRelayCulledMessage&>(*relay.object);
    EXPECT_EQ(direct.m_requestId, 7);
    EXPECT_EQ(direct.m_roomId, 1LL << 32);
    EXPECT_EQ(direct.m_cullingMode, 1);
    EXPECT_EQ(direct.m_messageToRelay, nullptr);
    ASSERT_NE(direct.m_to, nullptr);
    EXPECT_EQ(direct.m_to->Compare(*User(2)), 0);
}

// A row of the metaclass table: the class and the facts expected of it. parameterSlots is the
// number of type parameters, 0 for the plain relay messages and 2 for RoomJoinResponse.
struct ClassCase
{
    const MetaClass* metaClass;
    const char* displayName;
    const char* wireName;
    const MetaClass* base;
    std::size_t parameterSlots;
};

TEST_F(RoomMessagesTest, MetaClassesAndReaderInstances)
{
    const MetaClass* request = MetaClassT<core::message::ParameterRequestMessage>::GetInstance();
    const MetaClass* response = MetaClassT<core::message::ParameterResponseMessage>::GetInstance();
    const MetaClass* failure = MetaClassT<core::message::ParameterFailureMessage>::GetInstance();
    const MetaClass* note = MetaClassT<core::message::ParameterNotificationMessage>::GetInstance();
    const MetaClass* plainRequest = MetaClassT<core::message::DefaultRequestMessage>::GetInstance();
    const MetaClass* plainResponse = MetaClassT<core::message::DefaultResponseMessage>::GetInstance();
    const MetaClass* plainNote = MetaClassT<core::message::DefaultNotificationMessage>::GetInstance();
    // A wire name is one of these prefixes followed by the class name. The culled relays take the
    // culling prefix although their headers lie with the other room messages, so the prefix cannot
    // be derived from where a class is declared.
    const std::string r = "kestrune.nolva.server.room.message.";
    const std::string c = "kestrune.nolva.server.culling.message.";
    const std::string m = "kestrune.nolva.server.match.room.message.";
// Expands to two items, a ClassCase and the prefix, and the braces around a use make a pair of
// them. #Class turns the class into its display name, so the two cannot drift apart.
#define NOLVA_CASE(Class, prefix, base, slots)                                                               \
    ClassCase{MetaClassT<Class>::GetInstance(), #Class, "", base, slots}, prefix
    const std::vector<std::pair<ClassCase, std::string>> cases = {
        {NOLVA_CASE(RoomCreateMessage, r, MetaClassT<core::message::CreateMessage>::GetInstance(), 1)},
        {NOLVA_CASE(RoomCreateResponse, r, MetaClassT<core::message::CreateResponse>::GetInstance(), 1)},
        {NOLVA_CASE(RoomJoinMessage, r, request, 1)},
        {NOLVA_CASE(MatchRoomJoinMessage, m, MetaClassT<RoomJoinMessage>::GetInstance(), 1)},
        {NOLVA_CASE(RoomJoinResponse, r, response, 2)},
        {NOLVA_CASE(RoomJoinFailedResponse, r, failure, 1)},
        {NOLVA_CASE(RoomLeaveMessage, r, request, 1)},
        {NOLVA_CASE(RoomLeaveResponse, r, response, 1)},
        {NOLVA_CASE(RoomLeaveFailedResponse, r, failure, 1)},
        {NOLVA_CASE(RoomSetMemberMessage, r, request, 1)},
        {NOLVA_CASE(RoomSetMemberResponse, r, response, 1)},
        {NOLVA_CASE(RoomSetMemberFailedResponse, r, failure, 1)},
        {NOLVA_CASE(RoomGetMembersMessage, r, request, 1)},
        {NOLVA_CASE(RoomGetMembersResponse, r, response, 1)},
        {NOLVA_CASE(RoomRelayMessage, r, plainRequest, 0)},
        {NOLVA_CASE(RoomRelayCulledMessage, c, plainRequest, 0)},
        {NOLVA_CASE(RoomDirectRelayMessage, r, plainRequest, 0)},
        {NOLVA_CASE(RoomDirectRelayCulledMessage, c, plainRequest, 0)},
        {NOLVA_CASE(RoomRelayResponse, r, plainResponse, 0)},
        {NOLVA_CASE(RoomRelayCulledResponse, c, plainResponse, 0)},
        {NOLVA_CASE(RoomDirectRelayResponse, r, plainResponse, 0)},
        {NOLVA_CASE(RoomDirectRelayCulledResponse, c, plainResponse, 0)},
        {NOLVA_CASE(MatchRoomKickMessage, m, request, 1)},
        {NOLVA_CASE(MatchRoomKickResponse, m, response, 1)},
        {NOLVA_CASE(MatchRoomKickFailedResponse, m, failure, 1)},
        {NOLVA_CASE(RoomJoinNotification, r, note, 1)},
        {NOLVA_CASE(RoomLeaveNotification, r, note, 1)},
        {NOLVA_CASE(RoomDeleteNotification, r, note, 1)},
        {NOLVA_CASE(RoomSetNotification, r, note, 1)},
        {NOLVA_CASE(RoomSetMemberNotification, r, note, 1)},
        {NOLVA_CASE(RoomRelayNotification, r, plainNote, 0)},
        {NOLVA_CASE(RoomDirectRelayNotification, r, plainNote, 0)},
        {NOLVA_CASE(MatchRoomKickNotification, m, note, 1)},
    };
#undef NOLVA_CASE
    for (const auto& [c, prefix] : cases)
    {
        SCOPED_TRACE(c.displayName);
        const std::string wireName = prefix + c.displayName;
        EXPECT_EQ(c.metaClass->GetName(), wireName);
        EXPECT_EQ(c.metaClass->GetDisplayName(), c.displayName);
        // The id is a hash of the full wire name, so a changed prefix or class name gives the
        // class another id, and bytes written under the old one would no longer match.
        EXPECT_EQ(c.metaClass->GetClassId(), net::object::SuperFastHash(wireName));
        // The way back from id to class. It would fail for one of two classes that shared an id,
        // since a lookup returns a single class.
        EXPECT_EQ(MetaClass::FindByClassId(c.metaClass->GetClassId()), c.metaClass);
        ASSERT_FALSE(c.metaClass->GetBases().empty());
        EXPECT_EQ(c.metaClass->GetBases()[0].metaClass, c.base);
        const ObjectPtr instance = c.metaClass->CreateShared();
        ASSERT_NE(instance, nullptr);
        if (c.parameterSlots > 0)
        {
            // A fresh instance has its slots but no classes in them: RoomJoinResponse starts with
            // two nulls. The condition above keeps plain messages out, because the cast would
            // throw for an object that is not a ParameterMessage.
            EXPECT_EQ(dynamic_cast<const ParameterMessage&>(*instance).m_parameterClasses,
                      std::vector<const MetaClass*>(c.parameterSlots, nullptr));
        }
    }
    const auto made = MetaClassT<RoomCreateMessage>::GetInstance()->CreateShared();
    // The default counts because the create rows of the layout table never set the flag and still
    // expect it as true.
    EXPECT_TRUE(dynamic_cast<const RoomCreateMessage&>(*made).m_joinImmediately);
    EXPECT_EQ(MetaClassT<RoomRelayMessage>::GetInstance()->GetClassId() ==
                  MetaClassT<RoomRelayCulledMessage>::GetInstance()->GetClassId(),
              false);
    const auto* culled = MetaClassT<RoomDirectRelayCulledMessage>::GetInstance();
    // Four, though the message has five values on the wire: the inherited request id is not listed
    // here. Nor is this the wire order, as the mode is first in this list and fourth in the bytes.
    ASSERT_EQ(culled->GetProperties().size(), 4u);
    EXPECT_EQ(culled->GetProperties()[0]->GetName(), "m_cullingMode");
    EXPECT_EQ(culled->GetProperties()[3]->GetName(), "m_to");
}

// A count is of properties: a header that claims another number cannot be skipped over, even inside a
// list where another object follows, and is refused with the class and both counts.
TEST_F(RoomMessagesTest, AWrongCountIsRefused)
{
    const std::string shortMember = MemberHex(1, 1, 7);
    std::string wrongMember = shortMember;
    // 95 is the count of a member's five values. Taking it down to 94 leaves the values as they
    // were, so the count is the one thing wrong. The spaces in the search keep it from matching
    // across two bytes, and replace() throws if nothing was found.
    wrongMember.replace(wrongMember.find(" 95 "), 4, " 94 ");
    // A good second member follows at once. A reader that went by the false count would look for
    // it one value too early, so the refusal has to come from the header.
    const std::string list = GenericHead<RoomGetMembersResponse>(RoomClass(), 2) + " 2a " +
                             ListHex({wrongMember, MemberHex(2, 2, 7)});
    m_log.Clear();
    EXPECT_FALSE(Decode(FromHex(list)).ok);
    EXPECT_TRUE(
        m_log.Contains("ReadObject class kestrune.nolva.server.match.room.model.CustomizableMatchRoomMember "
                       "property count 4 is not 5"));

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* warning;
    };
    // Some rows hold as many values as the false count claims, like the relay under 4, and some do
    // not: the relay under 2 has one left over. In the nested row the outer count of 3 is right
    // and only the inner response is wrong, which must still fail the whole message.
    const Case cases[] = {
        {"a relay under 4 values", Head<RoomRelayMessage>(4) + " 07 2a c0 07",
         "kestrune.nolva.server.room.message.RoomRelayMessage property count 4 is not 3"},
        {"a relay under 2 values, the relayed object after it", Head<RoomRelayMessage>(2) + " 07 2a c0",
         "RoomRelayMessage property count 2 is not 3"},
        {"a direct culled relay under 4", Head<RoomDirectRelayCulledMessage>(4) + " 07 2a c0 01 c0",
         "RoomDirectRelayCulledMessage property count 4 is not 5"},
        {"a relay in a relay, its count wrong",
         Head<RoomRelayMessage>(3) + " 07 2a " + Head<RoomRelayResponse>(2) + " 07 07",
         "RoomRelayResponse property count 2 is not 1"},
        {"a generic message under a wrong count", GenericHead<RoomLeaveMessage>(RoomClass(), 3) + " 2a 07 07",
         "RoomLeaveMessage property count 3 is not 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        EXPECT_FALSE(Decode(FromHex(c.bytes)).ok);
        EXPECT_TRUE(m_log.Contains(c.warning));
    }
}

} // namespace
} // namespace nolva::client::room::test
