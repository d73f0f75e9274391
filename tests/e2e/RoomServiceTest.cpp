// The devserver's room service end to end over each room protocol: three logged-in connections send the
// room requests directly and read the answers and the notifications their channels receive. Shows the
// request table with its refusals, notifications to the right members in join order, leave on close, and
// that no room the server sends carries a password.
#include "support/E2eSupport.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "client/match/room/message/MatchRoomKickResponse.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomDeleteNotification.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomDirectRelayResponse.h"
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
#include "devserver/Faults.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace room_message = client::room::message;
namespace match_message = client::match::room::message;
namespace filter = client::core::model::manager::filter;
using client::core::util::PropertyMap;
using client::match::room::model::CustomizableMatchRoom;
using client::match::room::model::CustomizableMatchRoomMember;
using client::room::error::RoomErrorCode;
using net::object::MetaClassT;
using net::object::Object;
using net::object::ToObject;

// The class objects that tell the generic messages which model they are about: a request takes one
// in its constructor, and the tests expect it back in m_parameterClasses. MetaClassT gives a
// single instance per class, so the tests compare classes by pointer.
const net::object::MetaClass* RoomClass() { return MetaClassT<CustomizableMatchRoom>::GetInstance(); }
const net::object::MetaClass* MemberClass() { return MetaClassT<CustomizableMatchRoomMember>::GetInstance(); }

// Every message a channel receives, as objects.
class Inbox : public net::message::MessageChannelListener
{
public:
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        // Keeps a share of the message, so the tests can look at it long after the event that
        // delivered it has ended.
        messages.push_back(event.message);
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    template <class T>
    std::vector<std::shared_ptr<T>> All() const
    {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& message : messages)
        {
            // The match is on the exact class, so a message of a derived class is left out. Null
            // messages are skipped. The order of arrival is kept, which the tests use to tell the
            // first join notification from the second.
            if (message != nullptr && message->GetMetaClass() == MetaClassT<T>::GetInstance())
            {
                found.push_back(std::dynamic_pointer_cast<T>(message));
            }
        }
        return found;
    }
    // The display names of the notifications received, in order.
    std::vector<std::string> Notifications() const
    {
        std::vector<std::string> names;
        for (const auto& message : messages)
        {
            // A null message gets a name without "Notification" in it, so the filter below drops
            // it and nothing here dereferences it.
            const std::string name = message != nullptr ? message->GetMetaClass()->GetDisplayName() : "nil";
            // Matching on the name catches notifications of every class, also ones a test did not
            // expect. That lets one comparison prove both the order across classes and that
            // nothing further arrived, which All cannot show for a single class.
            if (name.find("Notification") != std::string::npos)
            {
                names.push_back(name);
            }
        }
        return names;
    }

    // Grows for the whole test and is never cleared. Counts therefore include what earlier steps
    // brought, and a test that waits for something new has to note the size or count beforehand.
    std::vector<std::shared_ptr<Object>> messages;
};

// One logged-in user of a test. The client pointer is borrowed from the reference ConnectRoom
// returns and is not freed here; the uid is the one the login answer gave; the inbox is shared
// with the channel it listens on.
struct Player
{
    ClientConnection* client = nullptr;
    std::shared_ptr<client::core::UID> uid;
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
};

// A missing uid equals nothing, not even another missing one, so an absent uid fails the
// expectation. The classes are compared first, so Compare is given two uids of the same kind.
bool SameUid(const std::shared_ptr<client::core::UID>& a, const std::shared_ptr<client::core::UID>& b)
{
    return a != nullptr && b != nullptr && a->GetMetaClass() == b->GetMetaClass() && a->Compare(*b) == 0;
}

class RoomServiceTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    // A fatal failure inside Start returns from Start alone, but googletest then skips the test
    // body, so the tests can take three logged-in players for granted.
    void SetUp() override { Start(DefaultConfig()); }

    void Start(devserver::DevServerConfig config)
    {
        StartServer(std::move(config));
        for (Player& player : m_players)
        {
            player.client = &ConnectRoom(GetParam().protocol);
            // The listener goes on before the login, so the inbox holds whatever the channel
            // receives from that point on, login traffic included.
            player.client->channel->AddListener(player.inbox);
            const auto login = Login(*player.client, MakeLogin(kApplicationId));
            ASSERT_NE(login.response, nullptr);
            // The three logins are made from the same application id, and the tests rely on each
            // one yielding a different uid: the membership checks and the expected senders and
            // owners are all told apart by it.
            player.uid = login.response->m_uid;
        }
    }

    Player& A() { return m_players[0]; }
    Player& B() { return m_players[1]; }
    Player& C() { return m_players[2]; }

    Outcome<room_message::RoomCreateResponse> Create(Player& player, PropertyMap properties,
                                                     PropertyMap memberProperties = {})
    {
        // Room properties and the creator's own member properties travel in separate maps, because
        // one request makes both the room and its first member. A refusal leaves response null and
        // puts the error in code and failure.
        auto request = std::make_shared<room_message::RoomCreateMessage>(RoomClass());
        request->m_properties = std::move(properties);
        request->m_roomMemberProperties = std::move(memberProperties);
        return Request<room_message::RoomCreateResponse>(*player.client, request);
    }
    // The id of a new room of the player's, with the default settings unless given.
    long long NewRoom(Player& player, PropertyMap properties = {})
    {
        const auto created = Create(player, std::move(properties));
        // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns one. A failed create is reported here and the test goes on with
        // the id -1.
        EXPECT_NE(created.response, nullptr) << "code " << created.code;
        const auto* room = created.response != nullptr
                               ? dynamic_cast<const CustomizableMatchRoom*>(created.response->m_model.get())
                               : nullptr;
        return room != nullptr ? room->m_primaryKey : -1;
    }
    Outcome<room_message::RoomJoinResponse>
    Join(Player& player, long long roomId, const char* password = nullptr, PropertyMap memberProperties = {})
    {
        // The join request is the match room's own class, while its answer and its failure are the
        // general room ones. A fault meant for joins has to be set on this request class.
        auto request = std::make_shared<match_message::MatchRoomJoinMessage>(RoomClass());
        request->m_primaryKey = roomId;
        // Without a password the field stays null, which is a different request from one with an
        // empty password.
        if (password != nullptr)
        {
            request->m_password = std::make_shared<net::object::StringObject>(password);
        }
        request->m_roomMemberProperties = std::move(memberProperties);
        return Request<room_message::RoomJoinResponse>(*player.client, request);
    }
    Outcome<room_message::RoomLeaveResponse> Leave(Player& player, long long roomId)
    {
        auto request = std::make_shared<room_message::RoomLeaveMessage>(RoomClass());
        request->m_primaryKey = roomId;
        return Request<room_message::RoomLeaveResponse>(*player.client, request);
    }
    Outcome<core_message::SetResponse> SetRoom(Player& player, long long roomId, PropertyMap properties)
    {
        auto request = std::make_shared<core_message::SetMessage>(RoomClass());
        request->m_primaryKey = roomId;
        request->m_properties = std::move(properties);
        return Request<core_message::SetResponse>(*player.client, request);
    }
    Outcome<room_message::RoomSetMemberResponse> SetMember(Player& player, long long memberId,
                                                           PropertyMap properties)
    {
        // The class here is the member's and the key is the member's id, not the room's; the
        // request names no room at all. Built with the room class instead, the same message is
        // refused as an incorrect message type.
        auto request = std::make_shared<room_message::RoomSetMemberMessage>(MemberClass());
        request->m_primaryKey = memberId;
        request->m_properties = std::move(properties);
        return Request<room_message::RoomSetMemberResponse>(*player.client, request);
    }
    Outcome<core_message::DeleteResponse> Delete(Player& player, long long roomId)
    {
        auto request = std::make_shared<core_message::DeleteMessage>(RoomClass());
        request->m_primaryKey = roomId;
        return Request<core_message::DeleteResponse>(*player.client, request);
    }
    Outcome<match_message::MatchRoomKickResponse> Kick(Player& player, long long roomId,
                                                       std::shared_ptr<client::core::UID> uid)
    {
        // Kick names its room in m_roomId where the other room requests use m_primaryKey, and its
        // failure does the same. The uid may be null, which the refusal table uses.
        auto request = std::make_shared<match_message::MatchRoomKickMessage>(RoomClass());
        request->m_roomId = roomId;
        request->m_kickedPlayerUid = std::move(uid);
        return Request<match_message::MatchRoomKickResponse>(*player.client, request);
    }
    std::shared_ptr<CustomizableMatchRoom> GetRoom(Player& player, long long roomId)
    {
        // Returns null for a refusal and also for a model of another class, so callers assert on
        // the pointer. The player need not be in the room: C reads a room of A's and B's this way.
        auto request = std::make_shared<core_message::GetMessage_>(RoomClass());
        request->m_primaryKey = roomId;
        const auto got = Request<core_message::GetResponse>(*player.client, request);
        return got.response != nullptr
                   ? std::dynamic_pointer_cast<CustomizableMatchRoom>(got.response->m_model)
                   : nullptr;
    }
    // A few passes, so that notifications sent after an answer have arrived.
    void Settle() { PumpFor(30); }

    // No room any player received carries a password.
    void ExpectNoPasswordReceived()
    {
        // Looks at everything received so far, so it belongs at the end of a test, after the last
        // step that could bring a room.
        for (const Player& player : m_players)
        {
            for (const auto& message : player.inbox->messages)
            {
                // The rooms of one message, gathered from whichever of the kinds below it is. A
                // further message class that carries a room needs its own branch here, or its
                // rooms go unchecked.
                std::vector<std::shared_ptr<Object>> rooms;
                // The cast also accepts derived classes, unlike Inbox::All, and gives null for a
                // null message, so neither case needs a test of its own.
                if (const auto* created = dynamic_cast<const core_message::CreateResponse*>(message.get()))
                {
                    rooms.push_back(created->m_model);
                }
                if (const auto* joined = dynamic_cast<const room_message::RoomJoinResponse*>(message.get()))
                {
                    rooms.push_back(joined->m_room);
                }
                if (const auto* set = dynamic_cast<const room_message::RoomSetNotification*>(message.get()))
                {
                    rooms.push_back(set->m_room);
                }
                if (const auto* got = dynamic_cast<const core_message::GetResponse*>(message.get()))
                {
                    rooms.push_back(got->m_model);
                }
                if (const auto* found = dynamic_cast<const core_message::SearchResponse*>(message.get()))
                {
                    rooms.insert(rooms.end(), found->m_modelCollection.m_value.begin(),
                                 found->m_modelCollection.m_value.end());
                }
                for (const auto& room : rooms)
                {
                    const auto* match = dynamic_cast<const CustomizableMatchRoom*>(room.get());
                    // A null room or a model of another class stops the check as a failure instead
                    // of being passed over. ASSERT leaves just this helper; the calling test
                    // carries on.
                    ASSERT_NE(match, nullptr);
                    EXPECT_EQ(match->m_password, nullptr) << "room " << match->m_primaryKey;
                }
            }
        }
    }

    // Googletest builds a new fixture object for each test, so every test starts with empty
    // inboxes.
    Player m_players[3];
};

TEST_P(RoomServiceTest, CreateJoinAndLeaveTellTheOthersInJoinOrder)
{
    // Constructed before the first request that carries the password, so that the check at the end
    // of the test covers the create and all the joins.
    nolva::test::LogCapture log;
    // A property can be given by its plain name or by its field name: "name" and "m_password" are
    // both accepted in the same map.
    const auto created = Create(A(), {{"name", ToObject("Arena")}, {"m_password", ToObject("s3cret")}},
                                {{"name", ToObject("ann")}});
    ASSERT_NE(created.response, nullptr) << "code " << created.code;
    const auto room = std::dynamic_pointer_cast<CustomizableMatchRoom>(created.response->m_model);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(created.response->m_parameterClasses, std::vector{RoomClass()});
    EXPECT_EQ(room->m_name->m_value, "Arena");
    // Capacity, joinable and state were not in the request, so these are the server's defaults: 8,
    // true and 0.
    EXPECT_EQ(room->m_capacity, 8);
    EXPECT_TRUE(room->m_isJoinable);
    EXPECT_EQ(room->m_state, 0);
    // The creator counts at once: a new room has one member, who is also its owner, and no
    // separate join is needed.
    EXPECT_EQ(room->m_memberCount, 1);
    EXPECT_TRUE(SameUid(room->m_ownerUid, A().uid));
    const auto owner = std::dynamic_pointer_cast<CustomizableMatchRoomMember>(created.response->m_roomMember);
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(SameUid(owner->m_uid, A().uid));
    EXPECT_EQ(owner->m_name, "ann");
    EXPECT_EQ(owner->m_roomId, room->m_primaryKey);
    const long long roomId = room->m_primaryKey;

    const auto bJoined = Join(B(), roomId, "s3cret");
    ASSERT_NE(bJoined.response, nullptr) << "code " << bJoined.code;
    // A join answer is typed by both the room and the member class, whereas the create answer
    // above names the room class alone.
    EXPECT_EQ(bJoined.response->m_parameterClasses, (std::vector{RoomClass(), MemberClass()}));
    EXPECT_TRUE(SameUid(bJoined.response->m_joinedMember->GetUid(), B().uid));
    // The other members leave out the one who joined: with A and B in the room, B's answer lists
    // just A, while the room's member count further down is 2.
    ASSERT_EQ(bJoined.response->m_otherRoomMembers.m_value.size(), 1U);
    EXPECT_EQ(std::dynamic_pointer_cast<CustomizableMatchRoomMember>(
                  bJoined.response->m_otherRoomMembers.m_value.front())
                  ->m_name,
              "ann");
    EXPECT_EQ(std::dynamic_pointer_cast<CustomizableMatchRoom>(bJoined.response->m_room)->m_memberCount, 2);
    // No password, a shortened one and one that differs in case: the comparison is exact. The cast
    // gives the nullptr the same type as the two literals, without which the list's element type
    // could not be deduced.
    for (const char* wrong : {static_cast<const char*>(nullptr), "s3cre", "S3cret"})
    {
        SCOPED_TRACE(wrong != nullptr ? wrong : "nil");
        const auto refused = Join(C(), roomId, wrong);
        EXPECT_EQ(refused.code, RoomErrorCode::WrongRoomPassword);
        const auto failure = std::dynamic_pointer_cast<room_message::RoomJoinFailedResponse>(refused.failure);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->m_primaryKey, roomId);
    }
    // Three wrong attempts do not shut C out, and the right password still works. The exact counts
    // below also show that the refused joins were announced to nobody.
    ASSERT_NE(Join(C(), roomId, "s3cret").response, nullptr);
    Settle();
    const auto aHeard = A().inbox->All<room_message::RoomJoinNotification>();
    // Two joins, two notifications, in the order B then C. A, the creator, was in the room for
    // both.
    ASSERT_EQ(aHeard.size(), 2U);
    EXPECT_TRUE(SameUid(aHeard[0]->m_newlyJoinedMember->GetUid(), B().uid));
    EXPECT_TRUE(SameUid(aHeard[1]->m_newlyJoinedMember->GetUid(), C().uid));
    EXPECT_EQ(aHeard[0]->m_parameterClasses, std::vector{RoomClass()});
    ASSERT_EQ(B().inbox->All<room_message::RoomJoinNotification>().size(), 1U);
    // A member hears of joins after its own and not of its own. C came last and learned about A
    // and B from its join answer instead.
    EXPECT_TRUE(C().inbox->All<room_message::RoomJoinNotification>().empty());

    // The owner leaves: the others hear the leave, then the room with its earliest-joined member owning it.
    const auto left = Leave(A(), roomId);
    ASSERT_NE(left.response, nullptr) << "code " << left.code;
    EXPECT_EQ(left.response->m_primaryKey, roomId);
    Settle();
    for (Player* player : {&B(), &C()})
    {
        // B was in the room when C joined, so its list starts with that join; C's does not. For
        // both, the leave must come before the room set: the second message shows the state the
        // first one led to.
        const std::vector<std::string> expected =
            player == &B() ? std::vector<std::string>{"RoomJoinNotification", "RoomLeaveNotification",
                                                      "RoomSetNotification"}
                           : std::vector<std::string>{"RoomLeaveNotification", "RoomSetNotification"};
        EXPECT_EQ(player->inbox->Notifications(), expected);
        const auto gone = player->inbox->All<room_message::RoomLeaveNotification>();
        ASSERT_EQ(gone.size(), 1U);
        EXPECT_TRUE(SameUid(gone[0]->m_goneMember->GetUid(), A().uid));
        const auto set = player->inbox->All<room_message::RoomSetNotification>();
        ASSERT_EQ(set.size(), 1U);
        const auto newRoom = std::dynamic_pointer_cast<CustomizableMatchRoom>(set[0]->m_room);
        ASSERT_NE(newRoom, nullptr);
        // Ownership passes to B because B joined before C. The count of 2 is the three members
        // less A.
        EXPECT_TRUE(SameUid(newRoom->m_ownerUid, B().uid));
        EXPECT_EQ(newRoom->m_memberCount, 2);
    }
    // The two are the joins of B and C from before. Both the leave and the change of owner passed
    // A by, since it was no longer a member.
    EXPECT_EQ(A().inbox->Notifications().size(), 2U) << "A hears nothing of its own leave";
    // The room still stands with B and C in it, so a second leave is refused for membership and
    // not because the room is missing.
    EXPECT_EQ(Leave(A(), roomId).code, RoomErrorCode::NotRoomMember);

    // The last members leave: the room is gone, and its id is never given again.
    ASSERT_NE(Leave(B(), roomId).response, nullptr);
    ASSERT_NE(Leave(C(), roomId).response, nullptr);
    // The room table is read straight from the server, which runs in the test process. Both leaves
    // have been answered by now, so the removal needs no further waiting.
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), 0U);
    EXPECT_EQ(Join(A(), roomId, "s3cret").code, RoomErrorCode::RoomNotFound);
    // Ids keep rising even though the table is empty again, so an old id cannot come to mean a new
    // room.
    EXPECT_GT(NewRoom(A()), roomId);

    ExpectNoPasswordReceived();
    EXPECT_FALSE(log.Contains("s3cret"));
}

TEST_P(RoomServiceTest, EveryRefusalHasItsCodeAndChangesNothing)
{
    // A capacity of 2 is chosen so that A and B fill the room, which the "join: full" case needs.
    // C stays outside it as the stranger of the table.
    const long long roomId = NewRoom(A(), {{"name", ToObject("Keep")}, {"capacity", ToObject(2)}});
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    const long long bMember =
        B().inbox->All<room_message::RoomJoinResponse>().front()->m_joinedMember->GetPrimaryKey();
    const long long aMember =
        A().inbox->All<room_message::RoomCreateResponse>().front()->m_roomMember->GetPrimaryKey();
    // Owned by C and closed to joins from the start. A is not in it and it has space, so A's join
    // can fail on the joinable flag alone.
    const long long closed = NewRoom(C(), {{"isJoinable", ToObject(false)}});

    // The request is wrapped in a function so that it is sent when its row is reached, inside the
    // trace that names it. The rows run one after another against the same rooms, so each depends
    // on the earlier ones having changed nothing.
    struct Case
    {
        const char* name;
        std::function<std::int32_t()> send;
        std::int32_t code;
    };
    // The rows also fix the order of the checks. B's second join meets a full room yet gets
    // AlreadyInRoom, so membership is looked at before capacity. For set, delete and kick, a
    // stranger gets NotRoomMember and not NotRoomOwner.
    const Case cases[] = {
        {"create: unknown property",
         [&] {
             return Create(C(), {{"colour", ToObject(1)}}).code;
         },
         codes::NoSuchProperty},
        {"create: owner is the server's",
         [&] {
             return Create(C(), {{"ownerUid", ToObject(1)}}).code;
         },
         codes::InvalidPropertySetting},
        {"create: key is the server's",
         [&] {
             return Create(C(), {{"m_primaryKey", ToObject(99LL)}}).code;
         },
         codes::InvalidPropertySetting},
        {"create: member count is the server's",
         [&] {
             return Create(C(), {{"memberCount", ToObject(5)}}).code;
         },
         codes::InvalidPropertySetting},
        {"create: capacity 0",
         [&] {
             return Create(C(), {{"capacity", ToObject(0)}}).code;
         },
         codes::InvalidPropertySetting},
        {"create: capacity past the bound",
         [&] {
             // The upper bound comes from the server's configuration, here the default one; the
             // bounds test further down sets its own.
             return Create(C(), {{"capacity", ToObject(257)}}).code;
         },
         codes::InvalidPropertySetting},
        {"create: text for capacity",
         [&] {
             // A string that spells a valid number is still refused: values are not converted to
             // the property's type.
             return Create(C(), {{"capacity", ToObject("8")}}).code;
         },
         codes::InvalidPropertySetting},
        {"create: member uid is the server's",
         [&] {
             // The room's own properties are empty and fine; the bad entry is in the member map,
             // and it stops the whole create.
             return Create(C(), {}, {{"uid", ToObject(1)}}).code;
         },
         codes::InvalidPropertySetting},
        {"join: no such room", [&] { return Join(C(), roomId + 100).code; }, RoomErrorCode::RoomNotFound},
        {"join: already in", [&] { return Join(B(), roomId).code; }, RoomErrorCode::AlreadyInRoom},
        {"join: not joinable", [&] { return Join(A(), closed).code; }, RoomErrorCode::RoomNotJoinable},
        {"join: full", [&] { return Join(C(), roomId).code; }, RoomErrorCode::RoomFullOfMembers},
        {"leave: no such room", [&] { return Leave(C(), roomId + 100).code; }, RoomErrorCode::RoomNotFound},
        {"leave: not a member", [&] { return Leave(C(), roomId).code; }, RoomErrorCode::NotRoomMember},
        {"set: no such room", [&] { return SetRoom(A(), roomId + 100, {}).code; },
         RoomErrorCode::RoomNotFound},
        {"set: not a member", [&] { return SetRoom(C(), roomId, {}).code; }, RoomErrorCode::NotRoomMember},
        {"set: not the owner",
         [&] {
             return SetRoom(B(), roomId, {{"name", ToObject("B's")}}).code;
         },
         RoomErrorCode::NotRoomOwner},
        {"set: unknown property",
         [&] {
             return SetRoom(A(), roomId, {{"colour", ToObject(1)}}).code;
         },
         codes::NoSuchProperty},
        {"set: owner is the server's",
         [&] {
             // The value is a real uid of a current member, so it is the property that is refused
             // and not the type of its value.
             return SetRoom(A(), roomId, {{"m_ownerUid", B().uid}}).code;
         },
         codes::InvalidPropertySetting},
        {"set: capacity below the members",
         [&] {
             // Two members against a capacity of 1. The name that comes with it is valid on its
             // own, but the set is all or nothing: the room is still called "Keep" afterwards.
             return SetRoom(A(), roomId, {{"name", ToObject("X")}, {"capacity", ToObject(1)}}).code;
         },
         codes::InvalidPropertySetting},
        {"set: properties not a map",
         [&] {
             return SetRoom(A(), roomId, {{"properties", ToObject(3)}}).code;
         },
         codes::InvalidPropertySetting},
        {"set member: no such member", [&] { return SetMember(A(), bMember + 100, {}).code; },
         RoomErrorCode::RoomMemberNotFound},
        {"set member: another's",
         [&] {
             return SetMember(A(), bMember, {{"name", ToObject("x")}}).code;
         },
         RoomErrorCode::NotAllowedForOtherRoomMember},
        {"set member: unknown property",
         [&] {
             // A's own member is used so that the check on another's member passes and the
             // property check is the one that answers.
             return SetMember(A(), aMember, {{"level", ToObject(1)}}).code;
         },
         codes::NoSuchProperty},
        {"set member: room is the server's",
         [&] {
             return SetMember(A(), aMember, {{"roomId", ToObject(1LL)}}).code;
         },
         codes::InvalidPropertySetting},
        {"set member: number for name",
         [&] {
             return SetMember(A(), aMember, {{"name", ToObject(1)}}).code;
         },
         codes::InvalidPropertySetting},
        {"delete: no such room", [&] { return Delete(A(), roomId + 100).code; }, RoomErrorCode::RoomNotFound},
        {"delete: not a member", [&] { return Delete(C(), roomId).code; }, RoomErrorCode::NotRoomMember},
        {"delete: not the owner", [&] { return Delete(B(), roomId).code; }, RoomErrorCode::NotRoomOwner},
        {"kick: no such room", [&] { return Kick(A(), roomId + 100, B().uid).code; },
         RoomErrorCode::RoomNotFound},
        {"kick: not a member", [&] { return Kick(C(), roomId, B().uid).code; }, RoomErrorCode::NotRoomMember},
        {"kick: not the owner", [&] { return Kick(B(), roomId, A().uid).code; }, RoomErrorCode::NotRoomOwner},
        {"kick: not in the room", [&] { return Kick(A(), roomId, C().uid).code; },
         RoomErrorCode::RoomMemberNotFound},
        {"kick: nil uid", [&] { return Kick(A(), roomId, nullptr).code; }, RoomErrorCode::RoomMemberNotFound},
        {"kick: oneself", [&] { return Kick(A(), roomId, A().uid).code; }, RoomErrorCode::RoomMemberNotFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT and not ASSERT, so that one wrong code does not hide the rows after it.
        EXPECT_EQ(c.send(), c.code);
    }
    // The checks below expect silence, which means something only once a stray notification has
    // had time to arrive.
    Settle();
    // Nothing changed: the room as created, its two members, and nobody heard of anything.
    const auto room = GetRoom(C(), roomId);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_name->m_value, "Keep");
    EXPECT_EQ(room->m_capacity, 2);
    EXPECT_EQ(room->m_memberCount, 2);
    EXPECT_TRUE(SameUid(room->m_ownerUid, A().uid));
    EXPECT_TRUE(room->m_properties.empty());
    // The rooms of A and C. The eight refused creates have added none.
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), 2U);
    // B's join from the setup is all A has heard. The inboxes were not emptied in between, so it
    // has to be listed.
    EXPECT_EQ(A().inbox->Notifications(), std::vector<std::string>{"RoomJoinNotification"});
    EXPECT_TRUE(B().inbox->Notifications().empty());
    EXPECT_TRUE(C().inbox->Notifications().empty());

    // The failures are of the request's own failure class, naming the room or member asked for.
    const auto failedSet =
        std::dynamic_pointer_cast<core_message::SetFailedResponse>(SetRoom(B(), roomId, {}).failure);
    // B's set is empty and still refused: not being the owner is enough, whether or not anything
    // would change.
    ASSERT_NE(failedSet, nullptr);
    EXPECT_EQ(failedSet->m_primaryKey, roomId);
    EXPECT_EQ(failedSet->m_parameterClasses, std::vector{RoomClass()});
    EXPECT_NE(std::dynamic_pointer_cast<room_message::RoomLeaveFailedResponse>(Leave(C(), roomId).failure),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<room_message::RoomSetMemberFailedResponse>(
                  SetMember(A(), bMember, {}).failure),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<core_message::DeleteFailedResponse>(Delete(B(), roomId).failure),
              nullptr);
    const auto failedKick = std::dynamic_pointer_cast<match_message::MatchRoomKickFailedResponse>(
        Kick(B(), roomId, A().uid).failure);
    // The kick failure names the room in m_roomId, as its request does, where the set failure
    // above uses m_primaryKey.
    ASSERT_NE(failedKick, nullptr);
    EXPECT_EQ(failedKick->m_roomId, roomId);
    EXPECT_NE(std::dynamic_pointer_cast<core_message::CreateFailedResponse>(
                  Create(C(), {{"colour", ToObject(1)}}).failure),
              nullptr);
}

TEST_P(RoomServiceTest, SetsMergePropertiesAndReachEveryMember)
{
    // The room starts with two free-form entries, "map" and "mode", so that the set below can
    // remove one and replace the other.
    const long long roomId = NewRoom(
        A(), {{"properties", std::make_shared<net::object::ObjectMapObject>(net::object::ObjectMap{
                                 {ToObject("map"), ToObject("dust")}, {ToObject("mode"), ToObject(1)}})}});
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    // The map is merged entry by entry and does not replace the old one. Starting from map and
    // mode, the null drops "map", "mode" is given again with 2, and "rounds" is added, which
    // leaves the keys mode and rounds.
    net::object::ObjectMap merge{
        {ToObject("mode"), ToObject(2)}, {ToObject("map"), nullptr}, {ToObject("rounds"), ToObject(5)}};
    const auto set = SetRoom(A(), roomId,
                             {{"m_key1", ToObject(3.5)},
                              {"stringKey", ToObject("eu")},
                              {"state", ToObject(2)},
                              {"properties", std::make_shared<net::object::ObjectMapObject>(merge)}});
    ASSERT_NE(set.response, nullptr) << "code " << set.code;
    EXPECT_EQ(set.response->m_primaryKey, roomId);
    Settle();
    // Unlike a join or a leave, a set is announced to the one who made it as well. A gets both the
    // answer and this notification.
    for (Player* player : {&A(), &B()})
    {
        const auto heard = player->inbox->All<room_message::RoomSetNotification>();
        // Four properties were changed in one request, and they arrive as one notification that
        // carries the whole room.
        ASSERT_EQ(heard.size(), 1U);
        const auto room = std::dynamic_pointer_cast<CustomizableMatchRoom>(heard[0]->m_room);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->m_key1, 3.5);
        EXPECT_EQ(room->m_stringKey, "eu");
        EXPECT_EQ(room->m_state, 2);
        EXPECT_EQ(room->m_properties.count("map"), 0U) << "a nil entry removes its key";
        ASSERT_EQ(room->m_properties.count("mode"), 1U);
        EXPECT_EQ(room->m_properties.count("rounds"), 1U);
    }

    const long long bMember =
        B().inbox->All<room_message::RoomJoinResponse>().front()->m_joinedMember->GetPrimaryKey();
    // B does not own the room, yet may change its own member: this check is about whose member it
    // is, not about who owns the room.
    const auto member = SetMember(B(), bMember, {{"m_name", ToObject("bob")}});
    ASSERT_NE(member.response, nullptr) << "code " << member.code;
    EXPECT_EQ(member.response->m_parameterClasses, std::vector{MemberClass()});
    Settle();
    for (Player* player : {&A(), &B()})
    {
        const auto heard = player->inbox->All<room_message::RoomSetMemberNotification>();
        // As with a room set, B hears of its own change, so both members have exactly one.
        ASSERT_EQ(heard.size(), 1U);
        EXPECT_EQ(heard[0]->m_parameterClasses, std::vector{MemberClass()});
        const auto changed = std::dynamic_pointer_cast<CustomizableMatchRoomMember>(heard[0]->m_member);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->m_name, "bob");
        EXPECT_EQ(changed->m_roomId, roomId);
        EXPECT_TRUE(SameUid(changed->m_uid, B().uid));
    }
    EXPECT_TRUE(C().inbox->Notifications().empty());

    // A password set later guards the room, and still never comes back.
    ASSERT_NE(SetRoom(A(), roomId, {{"password", ToObject("later")}}).response, nullptr);
    // B joined before there was a password and stays in. The new one applies to joins from now on,
    // so C is refused without it.
    EXPECT_EQ(Join(C(), roomId).code, RoomErrorCode::WrongRoomPassword);
    EXPECT_NE(Join(C(), roomId, "later").response, nullptr);
    ExpectNoPasswordReceived();
}

TEST_P(RoomServiceTest, KickDeleteAndCloseTellTheRightMembers)
{
    const long long roomId = NewRoom(A());
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    const auto kicked = Kick(A(), roomId, B().uid);
    ASSERT_NE(kicked.response, nullptr) << "code " << kicked.code;
    // The answer names who was kicked, while the room is named in the notification to B.
    EXPECT_TRUE(SameUid(kicked.response->m_kickedPlayerUid, B().uid));
    Settle();
    // The kicked player and the rest are told in different ways: B gets a kick notification, and
    // those who stay get an ordinary leave notification about B.
    const auto kick = B().inbox->All<match_message::MatchRoomKickNotification>();
    ASSERT_EQ(kick.size(), 1U);
    EXPECT_EQ(kick[0]->m_roomId, roomId);
    // A did the kicking and is still told of the leave, where someone who leaves by request hears
    // nothing of it.
    for (Player* player : {&A(), &C()})
    {
        const auto gone = player->inbox->All<room_message::RoomLeaveNotification>();
        ASSERT_EQ(gone.size(), 1U);
        EXPECT_TRUE(SameUid(gone[0]->m_goneMember->GetUid(), B().uid));
        EXPECT_TRUE(player->inbox->All<match_message::MatchRoomKickNotification>().empty());
    }
    // The kick has really taken B out. The room itself is still there, which is why the code is
    // not RoomNotFound.
    EXPECT_EQ(Leave(B(), roomId).code, RoomErrorCode::NotRoomMember);

    // A user may be in several rooms, once each; delete tells the others of that room only.
    const long long second = NewRoom(B());
    // C is now in two rooms at once: the first with A, and the second with B.
    ASSERT_NE(Join(C(), second).response, nullptr);
    // The owner can delete a room that still has others in it; C has not left the first one.
    const auto deleted = Delete(A(), roomId);
    ASSERT_NE(deleted.response, nullptr) << "code " << deleted.code;
    EXPECT_EQ(deleted.response->m_primaryKey, roomId);
    Settle();
    // C was the one other member. A made the request and has its answer, and B was kicked before,
    // so neither is sent the notification, although B shares another room with C.
    EXPECT_EQ(C().inbox->All<room_message::RoomDeleteNotification>().size(), 1U);
    EXPECT_TRUE(A().inbox->All<room_message::RoomDeleteNotification>().empty());
    EXPECT_TRUE(B().inbox->All<room_message::RoomDeleteNotification>().empty());
    EXPECT_EQ(Join(A(), roomId).code, RoomErrorCode::RoomNotFound);

    // C's connection ends: B hears C leave the room they share; C's rooms stay B's.
    const std::size_t bLeavesBefore = B().inbox->All<room_message::RoomLeaveNotification>().size();
    // The first room is deleted, so the second is the one room C is still in when its connection
    // ends.
    C().client->channel->Close();
    // A close gets no answer to wait on, so the test pumps until B's count rises above the value
    // noted before the close.
    ASSERT_TRUE(PumpUntil(
        [&] { return B().inbox->All<room_message::RoomLeaveNotification>().size() > bLeavesBefore; }));
    const auto gone = B().inbox->All<room_message::RoomLeaveNotification>().back();
    // The room id in the notification shows that the leave concerns the second room and is not
    // left over from the first.
    EXPECT_EQ(gone->m_primaryKey, second);
    EXPECT_TRUE(SameUid(gone->m_goneMember->GetUid(), C().uid));
    const auto room = GetRoom(B(), second);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_memberCount, 1);
    ASSERT_NE(Leave(B(), second).response, nullptr);
    // B was the last member of the second room and the first was deleted, so nothing may remain of
    // either, nor of the member whose connection ended.
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), 0U);
}

TEST_P(RoomServiceTest, SearchAndCountSelectWithTheStoresConditions)
{
    for (int i = 0; i < 5; ++i)
    {
        // Five rooms with falling keys 10, 9, 8, 7 and 6, owned in turn by A and B. The one with i
        // = 3, key 7, is closed to joins. Each has a password, so the check at the end has
        // something to find.
        NewRoom(i % 2 == 0 ? A() : B(), {{"isJoinable", ToObject(i != 3)},
                                         {"key2", ToObject(10.0 - i)},
                                         {"password", ToObject("p" + std::to_string(i))}});
    }
    using filter::builder::ConditionBuilder;
    auto search = std::make_shared<core_message::SearchMessage>(RoomClass());
    // C, who is in none of these rooms, does the searching: a search is not limited to one's own
    // rooms.
    search->m_condition = ConditionBuilder::Create()->Where("isJoinable")->Equals(ToObject(true))->Build();
    search->m_order = std::make_shared<filter::Order>("key2", filter::OrderType::Ascending);
    search->m_limit = 3;
    // The offset applies to the filtered and sorted list, before the limit is counted: four match,
    // one is skipped and the remaining three just fill the limit.
    search->m_offset = 1;
    const auto found = Request<core_message::SearchResponse>(*C().client, search);
    ASSERT_NE(found.response, nullptr) << "code " << found.code;
    std::vector<double> keys;
    for (const auto& room : found.response->m_modelCollection.m_value)
    {
        keys.push_back(std::dynamic_pointer_cast<CustomizableMatchRoom>(room)->m_key2);
    }
    // Joinable: keys 10, 9, 8, 6; ascending 6, 8, 9, 10; from the second, three.
    EXPECT_EQ(keys, (std::vector<double>{8, 9, 10}));

    auto count = std::make_shared<core_message::GetCountMessage>(RoomClass());
    count->m_condition = ConditionBuilder::Create()->Where("isJoinable")->Equals(ToObject(true))->Build();
    const auto counted = Request<core_message::GetCountResponse>(*C().client, count);
    ASSERT_NE(counted.response, nullptr);
    // Five rooms less the closed one. The count request takes the same condition as the search but
    // has no order, limit or offset.
    EXPECT_EQ(counted.response->m_count, 4);

    // The password is no field a search can see: a condition on it matches nothing.
    auto probe = std::make_shared<core_message::GetCountMessage>(RoomClass());
    // "p0" really is the password of the first room, so a count of 0 cannot come from a wrong
    // guess. The request itself succeeds and gives no sign that the field is special.
    probe->m_condition = ConditionBuilder::Create()->Where("password")->Equals(ToObject("p0"))->Build();
    const auto probed = Request<core_message::GetCountResponse>(*C().client, probe);
    ASSERT_NE(probed.response, nullptr);
    EXPECT_EQ(probed.response->m_count, 0);

    auto unknown = std::make_shared<core_message::SearchMessage>(RoomClass());
    unknown->m_order = std::make_shared<filter::Order>("colour", filter::OrderType::Ascending);
    // Ordering by a field the class does not have is refused with an error, not ignored.
    EXPECT_EQ(Request<core_message::SearchResponse>(*C().client, unknown).code, codes::NoSuchProperty);
    ExpectNoPasswordReceived();
    // The rooms never reached the record store.
    EXPECT_EQ(m_server->GetStore().Count(RoomClass()), 0U);
}

TEST_P(RoomServiceTest, RequestsTheRoomsDoNotServeGetEight)
{
    // Each request pairs a message with a class it does not go with here: the general create,
    // set-by and member set have nothing to serve them on a room connection, and RoomSetMember
    // wants the member class, not the room's.
    auto plainCreate = std::make_shared<core_message::CreateMessage>(RoomClass());
    auto setBy = std::make_shared<core_message::SetByMessage>(RoomClass());
    auto memberSet = std::make_shared<core_message::SetMessage>(MemberClass());
    auto roomSetMember = std::make_shared<room_message::RoomSetMemberMessage>(RoomClass());
    for (const auto& request :
         std::vector<std::shared_ptr<Object>>{plainCreate, setBy, memberSet, roomSetMember})
    {
        SCOPED_TRACE(request->GetMetaClass()->GetDisplayName());
        // Just the code is read, so one response type will do for all four requests.
        EXPECT_EQ(Request<core_message::CreateResponse>(*A().client, request).code,
                  codes::IncorrectMessageType);
    }
    // The refused creates and sets have not slipped through to the general record store either.
    EXPECT_EQ(m_server->GetStore().Count(RoomClass()), 0U);
    EXPECT_EQ(m_server->GetStore().Count(MemberClass()), 0U);
}

TEST_P(RoomServiceTest, TheFaultPlanAnswersRoomRequestsWithTheirOwnFailureClass)
{
    const long long roomId = NewRoom(A());
    // The room has one member and the default capacity of 8, so a RoomFullOfMembers answer can
    // only come from the fault. It is tied to the class of the request, here the match room's
    // join.
    m_server->GetFaults().Set(MetaClassT<match_message::MatchRoomJoinMessage>::GetInstance(),
                              devserver::Fault::ErrorCode(RoomErrorCode::RoomFullOfMembers));
    const auto refused = Join(B(), roomId);
    EXPECT_EQ(refused.code, RoomErrorCode::RoomFullOfMembers);
    // The fault supplies nothing but a code. The failure class and its type parameter still have
    // to fit the request, so that a client reads it like a genuine refusal.
    const auto failure = std::dynamic_pointer_cast<room_message::RoomJoinFailedResponse>(refused.failure);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->m_parameterClasses, std::vector{RoomClass()});
    Settle();
    // Not handled: nobody joined, nobody heard.
    EXPECT_TRUE(A().inbox->Notifications().empty());
    m_server->GetFaults().ClearAll();
    // The same join now succeeds. Had the faulted one been carried out unseen, this would be
    // answered with AlreadyInRoom.
    EXPECT_NE(Join(B(), roomId).response, nullptr);
}

TEST_P(RoomServiceTest, RelaysReachTheOthersOrTheOneNamedFromTheSendersLogin)
{
    const long long roomId = NewRoom(A());
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    // A room with C alone in it. A is not a member there, which the refusal table below needs.
    const long long other = NewRoom(C());
    Settle();
    // The payload can be any object; a string makes it easy to see which message went where.
    const auto payload = [](const char* text) { return std::make_shared<net::object::StringObject>(text); };

    // The relay messages are built without a class parameter, unlike the other room requests, and
    // name their room in m_roomId.
    auto relay = std::make_shared<room_message::RoomRelayMessage>();
    relay->m_roomId = roomId;
    relay->m_messageToRelay = payload("to all");
    EXPECT_NE(Request<room_message::RoomRelayResponse>(*A().client, relay).response, nullptr);
    auto culled = std::make_shared<room_message::RoomRelayCulledMessage>();
    culled->m_roomId = roomId;
    // Modes 0 and 1 are accepted and 2 is refused further down. A culled relay reaches its
    // receivers as the same notification class as a plain one.
    culled->m_cullingMode = 1;
    culled->m_messageToRelay = payload("culled");
    EXPECT_NE(Request<room_message::RoomRelayCulledResponse>(*B().client, culled).response, nullptr);
    // The receiver is named by uid. None of these requests says who sends it, so the sender shown
    // in the notifications has to come from the login.
    auto direct = std::make_shared<room_message::RoomDirectRelayMessage>();
    direct->m_roomId = roomId;
    direct->m_to = C().uid;
    direct->m_messageToRelay = payload("to C");
    EXPECT_NE(Request<room_message::RoomDirectRelayResponse>(*A().client, direct).response, nullptr);
    auto directCulled = std::make_shared<room_message::RoomDirectRelayCulledMessage>();
    directCulled->m_roomId = roomId;
    directCulled->m_to = A().uid;
    directCulled->m_cullingMode = 0;
    directCulled->m_messageToRelay = payload("to A");
    EXPECT_NE(Request<room_message::RoomDirectRelayCulledResponse>(*C().client, directCulled).response,
              nullptr);
    Settle();

    // What one player should have received: the texts sent to the whole room and, apart from them,
    // those sent to this player alone.
    struct Heard
    {
        Player* player;
        std::vector<std::string> all;
        std::vector<std::string> direct;
        Player* from;
    };
    // A payload that is not a string turns into "?" and is not dropped, so it shows up as a wrong
    // entry in the comparison.
    const auto texts = [](const auto& notifications)
    {
        std::vector<std::string> found;
        for (const auto& notification : notifications)
        {
            const auto* text =
                dynamic_cast<const net::object::StringObject*>(notification->m_messageToRelay.get());
            found.push_back(text != nullptr ? text->m_value : "?");
        }
        return found;
    };
    // A sender never hears its own relay: A lacks "to all" and B lacks "culled". C sent neither
    // and has both, in sending order, since each request was answered before the next went out.
    // The direct texts appear with their one receiver.
    const Heard heard[] = {
        {&A(), {"culled"}, {"to A"}, nullptr},
        {&B(), {"to all"}, {}, nullptr},
        {&C(), {"to all", "culled"}, {"to C"}, nullptr},
    };
    for (const Heard& h : heard)
    {
        SCOPED_TRACE(&h - heard);
        const auto all = h.player->inbox->All<room_message::RoomRelayNotification>();
        const auto one = h.player->inbox->All<room_message::RoomDirectRelayNotification>();
        EXPECT_EQ(texts(all), h.all);
        EXPECT_EQ(texts(one), h.direct);
        for (const auto& notification : all)
        {
            EXPECT_EQ(notification->m_roomId, roomId);
        }
    }
    // C has two room relays, the first from A and the second from B, so the sender is seen to
    // follow the connection and not to be a fixed value.
    EXPECT_TRUE(SameUid(C().inbox->All<room_message::RoomRelayNotification>()[0]->m_fromUid, A().uid));
    EXPECT_TRUE(SameUid(C().inbox->All<room_message::RoomRelayNotification>()[1]->m_fromUid, B().uid));
    EXPECT_TRUE(SameUid(A().inbox->All<room_message::RoomDirectRelayNotification>()[0]->m_fromUid, C().uid));

    struct Case
    {
        const char* name;
        std::shared_ptr<Object> request;
        std::int32_t code;
    };
    // No payload is set on these. The refusals come from the room, the mode or the receiver, so it
    // makes no difference.
    const auto relayTo = [&](long long room)
    {
        auto message = std::make_shared<room_message::RoomRelayMessage>();
        message->m_roomId = room;
        return message;
    };
    const auto directTo = [&](std::shared_ptr<client::core::UID> to)
    {
        auto message = std::make_shared<room_message::RoomDirectRelayMessage>();
        message->m_roomId = roomId;
        message->m_to = std::move(to);
        return message;
    };
    auto badMode = std::make_shared<room_message::RoomRelayCulledMessage>();
    badMode->m_roomId = roomId;
    badMode->m_cullingMode = 2;
    // The requests are built here but sent in the loop below, all by A. A is in the first room and
    // not in the other one, which is what sets "not a member" apart from "no such room".
    const Case cases[] = {
        {"no such room", relayTo(roomId + 100), RoomErrorCode::RoomNotFound},
        {"not a member", relayTo(other), RoomErrorCode::NotRoomMember},
        {"culling mode 2", badMode, codes::InvalidPropertySetting},
        {"direct to nobody", directTo(nullptr), RoomErrorCode::RoomMemberNotFound},
        {"direct to oneself", directTo(A().uid), RoomErrorCode::RoomMemberNotFound},
    };
    // B is in the room and would receive a relay that got through. The full inbox size is noted,
    // so a message of whatever class would be seen.
    const std::size_t before = B().inbox->messages.size();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The table mixes plain, culled and direct relays; one response type serves for all, since
        // just the code is compared.
        EXPECT_EQ(Request<room_message::RoomRelayResponse>(*A().client, c.request).code, c.code);
    }
    Settle();
    EXPECT_EQ(B().inbox->messages.size(), before) << "a refused relay reaches nobody";
}

TEST_P(RoomServiceTest, ADroppedRelayAnswerEndsInATimeOut)
{
    const long long roomId = NewRoom(A());
    // The fault is on the relay class alone, so the create before it is answered as usual.
    m_server->GetFaults().Set(MetaClassT<room_message::RoomRelayMessage>::GetInstance(),
                              devserver::Fault::NeverAnswer());
    auto relay = std::make_shared<room_message::RoomRelayMessage>();
    relay->m_roomId = roomId;
    // The short limit is passed with this one request. The server sends nothing back, so the
    // timeout code is set on the client's side and there is no response object.
    const auto outcome =
        Request<room_message::RoomRelayResponse>(*A().client, relay, std::make_shared<std::int64_t>(100));
    EXPECT_EQ(outcome.code, codes::RequestTimeout);
    EXPECT_EQ(outcome.response, nullptr);
}

TEST_P(RoomServiceTest, TheSenderHearsItsAnswerBeforeItsNotification)
{
    const long long roomId = NewRoom(A());
    ASSERT_NE(SetRoom(A(), roomId, {{"name", ToObject("first")}}).response, nullptr);
    Settle();
    // A reference to the live inbox and not a copy, and Settle has already run, so both messages
    // should be in it.
    const auto& messages = A().inbox->messages;
    // The index of the first message of a class, or the inbox size if there is none. The room is
    // set once in this test, so the first match is the right one.
    const auto position = [&](const net::object::MetaClass* metaClass)
    {
        return std::find_if(messages.begin(), messages.end(),
                            [&](const auto& message)
                            { return message != nullptr && message->GetMetaClass() == metaClass; }) -
               messages.begin();
    };
    const auto answer = position(MetaClassT<core_message::SetResponse>::GetInstance());
    const auto notification = position(MetaClassT<room_message::RoomSetNotification>::GetInstance());
    // Rules out a missing notification, whose position would equal the size. A missing answer is
    // caught by the next line, because its position would then not be below the notification's.
    ASSERT_LT(notification, static_cast<std::ptrdiff_t>(messages.size()));
    EXPECT_LT(answer, notification);
}

// Runs every TEST_P above once for each protocol in the list. The bounds tests below are plain
// TEST_F and choose their connections themselves.
INSTANTIATE_TEST_SUITE_P(Protocols, RoomServiceTest, ::testing::ValuesIn(kProtocols), ProtocolName);

// Rooms live on the room listeners, and there are only so many.
class RoomServiceBoundsTest : public E2eTest
{
};

TEST_F(RoomServiceBoundsTest, TheMasterServesNoRoomsAndTheRoomLimitHolds)
{
    auto config = DefaultConfig();
    // Limits small enough to reach with a few requests: two rooms, three members to a room and two
    // entries in a property map.
    config.m_rooms.m_maxRooms = 2;
    config.m_rooms.m_maxCapacity = 3;
    config.m_rooms.m_maxPropertyEntries = 2;
    StartServer(config);
    ClientConnection& master = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    // The login succeeds, so the refusal below is about the kind of port and not about a missing
    // login.
    ASSERT_NE(Login(master, MakeLogin(kApplicationId)).response, nullptr);
    const auto create = [&](ClientConnection& client, PropertyMap properties = {})
    {
        auto request = std::make_shared<room_message::RoomCreateMessage>(RoomClass());
        request->m_properties = std::move(properties);
        return Request<room_message::RoomCreateResponse>(client, request);
    };
    EXPECT_EQ(create(master).code, codes::IncorrectMessageType);

    ClientConnection& room = ConnectRoom(net::message::kProtocolTcp);
    ASSERT_NE(Login(room, MakeLogin(kApplicationId)).response, nullptr);
    // Builds a map with the given number of distinct keys, k0, k1 and so on, to land exactly on
    // the entry limit or one past it.
    const auto entries = [](int count)
    {
        net::object::ObjectMap map;
        for (int i = 0; i < count; ++i)
        {
            map.emplace(ToObject("k" + std::to_string(i)), ToObject(i));
        }
        return std::make_shared<net::object::ObjectMapObject>(std::move(map));
    };
    // Capacity 4 is one above the limit of 3. The next request has a valid capacity and fails on
    // its three entries against a limit of two.
    EXPECT_EQ(create(room, {{"capacity", ToObject(4)}}).code, codes::InvalidPropertySetting);
    EXPECT_EQ(create(room, {{"capacity", ToObject(1)}, {"properties", entries(3)}}).code,
              codes::InvalidPropertySetting);
    // Both limits are inclusive: capacity 3 and two entries are accepted. These two rooms also
    // reach the room limit, which shows that the two refused creates took up no place.
    EXPECT_NE(create(room, {{"capacity", ToObject(3)}}).response, nullptr);
    EXPECT_NE(create(room, {{"capacity", ToObject(1)}, {"properties", entries(2)}}).response, nullptr);
    const auto third = create(room);
    EXPECT_EQ(third.code, RoomErrorCode::MaxRoomCountReached);
    // Reaching the room limit is reported with the ordinary create failure, so a client needs no
    // separate handling for it.
    EXPECT_NE(std::dynamic_pointer_cast<core_message::CreateFailedResponse>(third.failure), nullptr);

    // A room made on one listener is not found from another.
    ClientConnection& udp = ConnectRoom(net::message::kProtocolReliableUdp);
    // This connection needs its own login. Without one the join would be refused with
    // PermissionDenied before any room was looked up.
    ASSERT_NE(Login(udp, MakeLogin(kApplicationId)).response, nullptr);
    auto join = std::make_shared<match_message::MatchRoomJoinMessage>(RoomClass());
    join->m_primaryKey = 1;
    EXPECT_EQ(Request<room_message::RoomJoinResponse>(udp, join).code, RoomErrorCode::RoomNotFound);
}

TEST_F(RoomServiceBoundsTest, WithoutALoginThereIsNoUidToOwnARoom)
{
    auto config = DefaultConfig();
    // With the general demand for a login switched off, the requests get as far as the room
    // service, which needs a uid all the same.
    config.m_requireLogin = false;
    StartServer(config);
    ClientConnection& client = ConnectRoom(net::message::kProtocolTcp);
    const auto created = Request<room_message::RoomCreateResponse>(
        client, std::make_shared<room_message::RoomCreateMessage>(RoomClass()));
    EXPECT_EQ(created.code, codes::PermissionDenied);
    auto join = std::make_shared<match_message::MatchRoomJoinMessage>(RoomClass());
    // There is no room at all, yet the answer is PermissionDenied and not RoomNotFound: the uid is
    // checked before the room is looked up.
    join->m_primaryKey = 1;
    EXPECT_EQ(Request<room_message::RoomJoinResponse>(client, join).code, codes::PermissionDenied);
    // The refused create has left no room without an owner behind.
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), 0U);
}

} // namespace
} // namespace nolva::e2e::test
