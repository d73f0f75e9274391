// Three logged-in customizable match-room clients against the devserver's room service over each room
// protocol: what each client's picture of the room (room, own member, member map, member count) and its
// events show while the others create, search, join, set, relay, kick, leave, delete and close, and what a
// refused request leaves behind (nothing). No room any client receives carries a password.
#include "e2e/E2eSupport.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/match/room/model/MatchRoom.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomDeleteNotification.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomDirectRelayResponse.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomLeaveFailedResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberNotification.h"
#include "client/room/message/RoomSetNotification.h"
#include "devserver/Faults.h"
#include "net/object/Number.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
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
using client::core::request::FailureCallback;
using client::core::request::FailureResult;
using client::core::util::PropertyMap;
using client::match::CustomizableMatchRoomClient;
using client::match::room::model::CustomizableMatchRoom;
using client::match::room::model::CustomizableMatchRoomMember;
using client::room::error::RoomErrorCode;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;
using net::object::ToObject;

constexpr std::size_t kMaxRooms = 6;
constexpr const char* kPassword = "opensesame";

const MetaClass* RoomClass() { return MetaClassT<CustomizableMatchRoom>::GetInstance(); }

bool SameUid(const std::shared_ptr<client::core::UID>& a, const std::shared_ptr<client::core::UID>& b)
{
    return a != nullptr && b != nullptr && a->GetMetaClass() == b->GetMetaClass() && a->Compare(*b) == 0;
}

std::shared_ptr<net::object::ObjectMapObject> FreeMap(net::object::ObjectMap entries)
{
    return std::make_shared<net::object::ObjectMapObject>(std::move(entries));
}

// -1 for what is no number.
int IntOf(const std::shared_ptr<Object>& value)
{
    const auto* number = dynamic_cast<const net::object::Number*>(value.get());
    return number != nullptr ? number->ToInt32() : -1;
}

std::string TextOf(const std::shared_ptr<Object>& value)
{
    const auto* text = dynamic_cast<const net::object::StringObject*>(value.get());
    return text != nullptr ? text->m_value : "?";
}

// One player: a connection logged in as its own user, its room client attached to the connection's
// notification dispatcher, and what the client's events said, in order.
struct Player
{
    std::string name;
    ClientConnection* client = nullptr;
    std::shared_ptr<client::core::UID> uid;
    std::shared_ptr<CustomizableMatchRoomClient> rooms;
    std::vector<std::string> events;
    // What was wrong with the rooms events and answers handed to this player, checked as they arrived
    // (the owner's own client later writes what it set into its cached room).
    std::vector<std::string> roomFaults;
    std::vector<std::shared_ptr<room_message::RoomRelayNotification>> relays;
    std::vector<std::shared_ptr<room_message::RoomDirectRelayNotification>> directRelays;

    void Saw(const std::shared_ptr<Object>& room)
    {
        const auto* typed = dynamic_cast<const CustomizableMatchRoom*>(room.get());
        if (room != nullptr && typed == nullptr)
        {
            roomFaults.push_back("a " + room->GetMetaClass()->GetDisplayName());
        }
        else if (typed != nullptr && typed->m_password != nullptr)
        {
            roomFaults.push_back("room " + std::to_string(typed->m_primaryKey) + " with its password");
        }
    }
    std::shared_ptr<CustomizableMatchRoom> Room() const
    {
        return std::dynamic_pointer_cast<CustomizableMatchRoom>(rooms->GetRoomData()->GetRoom());
    }
    std::shared_ptr<CustomizableMatchRoomMember> Me() const
    {
        return std::dynamic_pointer_cast<CustomizableMatchRoomMember>(
            rooms->GetRoomData()->GetJoinedMember());
    }
    const client::room::MemberMap& Members() const { return rooms->GetRoomData()->GetMembers(); }
    std::shared_ptr<CustomizableMatchRoomMember>
    MemberOf(const std::shared_ptr<client::core::UID>& user) const
    {
        const auto found = Members().find(user);
        return found != Members().end()
                   ? std::dynamic_pointer_cast<CustomizableMatchRoomMember>(found->second)
                   : nullptr;
    }
};

// Holds back the join that a random join makes after its search, so that a test can let the room fill in
// between, as another player's join would on a slower path.
class HeldJoinClient : public CustomizableMatchRoomClient
{
public:
    using CustomizableMatchRoomClient::JoinRoom;

    void JoinRoom(std::int64_t roomId, const std::string& memberName,
                  TypedCallback<room_message::RoomJoinResponse> onSuccess, FailureCallback onFailure,
                  client::core::request::RequestTimeout timeout) override
    {
        heldRoomId = roomId;
        m_release = [this, roomId, memberName, onSuccess, onFailure, timeout]
        { CustomizableMatchRoomClient::JoinRoom(roomId, memberName, onSuccess, onFailure, timeout); };
    }
    void Release()
    {
        auto release = std::move(m_release);
        m_release = nullptr;
        if (release)
        {
            release();
        }
    }

    std::optional<std::int64_t> heldRoomId;

private:
    std::function<void()> m_release;
};

class RoomClientsTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    void SetUp() override
    {
        auto config = DefaultConfig();
        config.m_rooms.m_maxRooms = kMaxRooms;
        StartServer(config);
        const char* names[] = {"A", "B", "C"};
        for (std::size_t i = 0; i < std::size(m_players); ++i)
        {
            Player& player = m_players[i];
            player.name = names[i];
            player.client = &ConnectRoom(GetParam().protocol);
            const auto login = Login(*player.client, MakeLogin(kApplicationId));
            ASSERT_NE(login.response, nullptr);
            player.uid = login.response->m_uid;
            player.rooms =
                i == 1 ? std::make_shared<HeldJoinClient>() : std::make_shared<CustomizableMatchRoomClient>();
            player.rooms->Initialize(player.client->channel, player.client->requests);
            player.rooms->SetNotificationDispatcher(player.client->messages);
            Record(player);
        }
    }

    // The name of the player of that uid, "?" for none.
    std::string NameOf(const std::shared_ptr<client::core::UID>& uid) const
    {
        for (const Player& player : m_players)
        {
            if (SameUid(player.uid, uid))
            {
                return player.name;
            }
        }
        return "?";
    }
    std::string NameOf(const std::shared_ptr<Object>& member) const
    {
        const auto* typed = dynamic_cast<const CustomizableMatchRoomMember*>(member.get());
        return typed != nullptr ? NameOf(typed->m_uid) : "?";
    }

    // Every event of the player's client, as a line naming the players concerned.
    void Record(Player& player)
    {
        Player* p = &player;
        auto& rooms = *player.rooms;
        rooms.AddRoomCreatedHandler(
            [p](client::room::RoomCreatedEventArgs args)
            {
                p->events.push_back("created");
                p->Saw(args.room);
            });
        rooms.AddRoomJoinedHandler(
            [p](client::room::RoomJoinedEventArgs args)
            {
                p->events.push_back("joined");
                p->Saw(args.room);
            });
        rooms.AddRoomLeftHandler([p](client::room::RoomLeftEventArgs) { p->events.push_back("left"); });
        rooms.AddRoomDeletedHandler([p](client::room::RoomDeletedEventArgs)
                                    { p->events.push_back("deleted"); });
        rooms.AddRoomSetHandler(
            [p](client::room::RoomSetEventArgs args)
            {
                p->events.push_back("set");
                p->Saw(args.room);
            });
        rooms.AddRoomJoinNotificationHandler(
            [this, p](auto args)
            { p->events.push_back("join " + NameOf(args.message->m_newlyJoinedMember)); });
        rooms.AddRoomLeaveNotificationHandler(
            [this, p](auto args) { p->events.push_back("leave " + NameOf(args.message->m_goneMember)); });
        rooms.AddRoomDeleteNotificationHandler([p](auto) { p->events.push_back("delete"); });
        rooms.AddRoomSetNotificationHandler(
            [p](auto args)
            {
                p->events.push_back("set notification");
                p->Saw(args.message->m_room);
            });
        rooms.AddRoomSetMemberNotificationHandler(
            [this, p](auto args) { p->events.push_back("member " + NameOf(args.message->m_member)); });
        rooms.AddRoomRelayNotificationHandler(
            [p](auto args)
            {
                p->events.push_back("relay");
                p->relays.push_back(args.message);
            });
        rooms.AddRoomDirectRelayNotificationHandler(
            [p](auto args)
            {
                p->events.push_back("direct relay");
                p->directRelays.push_back(args.message);
            });
        rooms.AddMatchRoomKickNotificationHandler([p](auto) { p->events.push_back("kicked"); });
        rooms.AddRoomOwnerChangedHandler(
            [this, p](auto args)
            {
                // Raised while the client still holds the room as it was.
                const auto before = p->Room();
                const auto after = std::dynamic_pointer_cast<CustomizableMatchRoom>(args.message->m_room);
                p->events.push_back("owner " + (before != nullptr ? NameOf(before->m_ownerUid) : "?") +
                                    " to " + (after != nullptr ? NameOf(after->m_ownerUid) : "?"));
            });
    }

    // Runs one client operation to its answer.
    template <class T>
    Outcome<T>
    Call(const std::function<void(client::core::RequestClient::TypedCallback<T>, FailureCallback)>& send)
    {
        auto outcome = std::make_shared<Outcome<T>>();
        send(outcome->OnSuccess(), outcome->OnFailure());
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        return *outcome;
    }

    Outcome<core_message::CreateResponse> Create(Player& player, PropertyMap properties,
                                                 PropertyMap member = {{"name", ToObject("")}})
    {
        return Call<core_message::CreateResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->CreateRoom(properties, member, onSuccess, onFailure, {}); });
    }
    // The new room's id; the player is in it.
    std::int64_t NewRoom(Player& player, PropertyMap properties = {})
    {
        const auto created = Create(player, std::move(properties), {{"name", ToObject(player.name)}});
        EXPECT_NE(created.response, nullptr) << "code " << created.code;
        return player.Room() != nullptr ? player.Room()->m_primaryKey : -1;
    }
    Outcome<room_message::RoomJoinResponse> Join(Player& player, std::int64_t roomId,
                                                 const std::string& password = {}, PropertyMap member = {})
    {
        if (member.empty())
        {
            member = {{"name", ToObject(player.name)}};
        }
        return Call<room_message::RoomJoinResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->JoinRoom(roomId, password, member, onSuccess, onFailure, {}); });
    }
    Outcome<core_message::SetResponse> SetRoom(Player& player, std::int64_t roomId, PropertyMap properties)
    {
        return Call<core_message::SetResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->SetRoom(roomId, properties, onSuccess, onFailure, {}); });
    }
    Outcome<room_message::RoomSetMemberResponse> SetMember(Player& player, std::int64_t memberId,
                                                           PropertyMap properties)
    {
        return Call<room_message::RoomSetMemberResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->SetRoomMember(memberId, properties, onSuccess, onFailure, {}); });
    }
    Outcome<room_message::RoomLeaveResponse> Leave(Player& player)
    {
        return Call<room_message::RoomLeaveResponse>([&](auto onSuccess, auto onFailure)
                                                     { player.rooms->LeaveRoom(onSuccess, onFailure, {}); });
    }
    Outcome<room_message::RoomLeaveResponse> LeaveRoomOf(Player& player, std::int64_t roomId)
    {
        auto message = std::make_shared<room_message::RoomLeaveMessage>(RoomClass());
        message->m_primaryKey = roomId;
        return Call<room_message::RoomLeaveResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->LeaveRoom(message, onSuccess, onFailure, {}); });
    }
    Outcome<core_message::DeleteResponse> DeleteRoomOf(Player& player, std::int64_t roomId)
    {
        auto message = std::make_shared<core_message::DeleteMessage>(RoomClass());
        message->m_primaryKey = roomId;
        return Call<core_message::DeleteResponse>(
            [&](auto onSuccess, auto onFailure) { player.rooms->Delete(message, onSuccess, onFailure, {}); });
    }
    Outcome<match_message::MatchRoomKickResponse> Kick(Player& player, std::shared_ptr<client::core::UID> uid)
    {
        return Call<match_message::MatchRoomKickResponse>(
            [&](auto onSuccess, auto onFailure) { player.rooms->KickMember(uid, onSuccess, onFailure, {}); });
    }
    Outcome<match_message::MatchRoomKickResponse> KickIn(Player& player, std::int64_t roomId,
                                                         std::shared_ptr<client::core::UID> uid)
    {
        auto message = std::make_shared<match_message::MatchRoomKickMessage>(RoomClass());
        message->m_roomId = roomId;
        message->m_kickedPlayerUid = std::move(uid);
        return Call<match_message::MatchRoomKickResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->KickMember(message, onSuccess, onFailure, {}); });
    }
    // The joinable rooms' ids, in the server's order.
    std::vector<std::int64_t> SearchJoinable(Player& player)
    {
        const auto found = Call<core_message::SearchResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->SearchJoinableRooms(50, 0, onSuccess, onFailure, {}); });
        std::vector<std::int64_t> ids;
        if (found.response != nullptr)
        {
            for (const auto& room : found.response->m_modelCollection.m_value)
            {
                player.Saw(room);
                const auto* typed = dynamic_cast<const CustomizableMatchRoom*>(room.get());
                ids.push_back(typed != nullptr ? typed->m_primaryKey : -1);
            }
        }
        return ids;
    }
    long long CountJoinable(Player& player)
    {
        const auto counted = Call<core_message::GetCountResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->GetJoinableRoomCount(onSuccess, onFailure, {}); });
        return counted.response != nullptr ? counted.response->m_count : -1;
    }
    // The room as the server holds it, read with the generic get.
    std::shared_ptr<CustomizableMatchRoom> ServerRoom(Player& player, std::int64_t roomId)
    {
        auto message = std::make_shared<core_message::GetMessage_>(RoomClass());
        message->m_primaryKey = roomId;
        const auto got = Call<core_message::GetResponse>(
            [&](auto onSuccess, auto onFailure) { player.rooms->Get(message, onSuccess, onFailure, {}); });
        if (got.response == nullptr)
        {
            return nullptr;
        }
        player.Saw(got.response->m_model);
        return std::dynamic_pointer_cast<CustomizableMatchRoom>(got.response->m_model);
    }
    // A few passes, so that the notifications sent after an answer have arrived.
    void Settle() { PumpFor(30); }

    // Every player in the room sees the same room: its id, owner, count, and a member map of exactly these
    // players keyed by their login uids, each entry named after its player.
    void ExpectInStep(std::int64_t roomId, std::initializer_list<Player*> in, Player* owner)
    {
        for (Player* player : in)
        {
            SCOPED_TRACE(player->name);
            const auto room = player->Room();
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(room->m_primaryKey, roomId);
            EXPECT_EQ(room->m_memberCount, static_cast<std::int32_t>(in.size()));
            EXPECT_EQ(NameOf(room->m_ownerUid), owner->name);
            ASSERT_NE(player->Me(), nullptr);
            EXPECT_TRUE(SameUid(player->Me()->m_uid, player->uid));
            EXPECT_EQ(player->Me()->m_roomId, roomId);
            std::set<std::string> names;
            for (const auto& [uid, member] : player->Members())
            {
                const auto* typed = dynamic_cast<const CustomizableMatchRoomMember*>(member.get());
                ASSERT_NE(typed, nullptr);
                // A member's name starts with its player's.
                EXPECT_EQ(typed->m_name.substr(0, 1), NameOf(uid));
                EXPECT_EQ(typed->m_roomId, roomId);
                names.insert(NameOf(uid));
            }
            std::set<std::string> expected;
            for (const Player* other : in)
            {
                expected.insert(other->name);
            }
            EXPECT_EQ(names, expected);
        }
    }
    static void ExpectOutside(const Player& player)
    {
        SCOPED_TRACE(player.name);
        EXPECT_EQ(player.Room(), nullptr);
        EXPECT_EQ(player.Me(), nullptr);
        EXPECT_TRUE(player.Members().empty());
    }
    // The events since the mark, which moves on.
    static std::vector<std::string> Since(const Player& player, std::size_t& mark)
    {
        std::vector<std::string> events(player.events.begin() + static_cast<std::ptrdiff_t>(mark),
                                        player.events.end());
        mark = player.events.size();
        return events;
    }

    void TearDown() override
    {
        for (const Player& player : m_players)
        {
            SCOPED_TRACE(player.name);
            EXPECT_EQ(player.roomFaults, std::vector<std::string>{});
        }
        E2eTest::TearDown();
    }

    Player& A() { return m_players[0]; }
    Player& B() { return m_players[1]; }
    Player& C() { return m_players[2]; }
    HeldJoinClient& BHeld() { return static_cast<HeldJoinClient&>(*B().rooms); }

    Player m_players[3];
};

TEST_P(RoomClientsTest, CreateSearchAndJoinKeepEveryPictureInStep)
{
    nolva::test::LogCapture log;
    const std::int64_t roomId = NewRoom(
        A(), {{"name", ToObject("Arena")}, {"capacity", ToObject(3)}, {"password", ToObject(kPassword)}});
    EXPECT_EQ(A().events, std::vector<std::string>{"created"});
    ExpectInStep(roomId, {&A()}, &A());
    const std::int64_t closed = NewRoom(C(), {{"isJoinable", ToObject(false)}});
    const std::int64_t open = NewRoom(C(), {{"name", ToObject("Open")}});
    EXPECT_GT(closed, roomId);
    EXPECT_GT(open, closed);

    EXPECT_EQ(SearchJoinable(B()), (std::vector<std::int64_t>{roomId, open}));
    EXPECT_EQ(CountJoinable(B()), 2);

    std::size_t aMark = A().events.size();
    const auto joined = Join(B(), roomId, kPassword);
    ASSERT_NE(joined.response, nullptr) << "code " << joined.code;
    EXPECT_EQ(B().events, std::vector<std::string>{"joined"});
    Settle();
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"join B"});
    ExpectInStep(roomId, {&A(), &B()}, &A());

    ASSERT_NE(Join(C(), roomId, kPassword).response, nullptr);
    Settle();
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"join C"});
    EXPECT_EQ(B().events, (std::vector<std::string>{"joined", "join C"}));
    ExpectInStep(roomId, {&A(), &B(), &C()}, &A());

    // Full now: no longer joinable, and the server's count agrees with the clients'.
    EXPECT_EQ(SearchJoinable(B()), std::vector<std::int64_t>{open});
    EXPECT_EQ(CountJoinable(A()), 1);
    const auto held = ServerRoom(C(), roomId);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->m_memberCount, 3);
    EXPECT_EQ(held->m_name->m_value, "Arena");
    EXPECT_FALSE(log.Contains(kPassword));
}

TEST_P(RoomClientsTest, SetsMergeIntoTheOwnersAndEveryonesRoom)
{
    const std::int64_t roomId =
        NewRoom(A(), {{"properties", FreeMap({{ToObject("a"), ToObject(1)}, {ToObject("b"), ToObject(2)}})}});
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    Settle();
    std::size_t aMark = A().events.size();
    std::size_t bMark = B().events.size();

    // The merge example: a = 1, b = 3, c = 4 and the new name, on the owner's cached room at the answer and
    // on every member's from the server's notification.
    PropertyMap change{{"properties", FreeMap({{ToObject("b"), ToObject(3)}, {ToObject("c"), ToObject(4)}})},
                       {"name", ToObject("Renamed")}};
    const auto ExpectMerged = [](const std::shared_ptr<CustomizableMatchRoom>& room)
    {
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->m_name->m_value, "Renamed");
        ASSERT_EQ(room->m_properties.size(), 3U);
        EXPECT_EQ(IntOf(room->m_properties.at("a")), 1);
        EXPECT_EQ(IntOf(room->m_properties.at("b")), 3);
        EXPECT_EQ(IntOf(room->m_properties.at("c")), 4);
    };
    bool mergedAtAnswer = false;
    const auto set = Call<core_message::SetResponse>(
        [&](auto onSuccess, auto onFailure)
        {
            A().rooms->SetRoom(roomId, change,
                               [&, onSuccess](auto result)
                               {
                                   SCOPED_TRACE("at the answer");
                                   ExpectMerged(A().Room());
                                   mergedAtAnswer = true;
                                   onSuccess(std::move(result));
                               },
                               onFailure, {});
        });
    ASSERT_NE(set.response, nullptr) << "code " << set.code;
    EXPECT_TRUE(mergedAtAnswer);
    Settle();
    EXPECT_EQ(Since(A(), aMark), (std::vector<std::string>{"set notification", "set"}));
    EXPECT_EQ(Since(B(), bMark), (std::vector<std::string>{"set notification", "set"}));
    for (Player* player : {&A(), &B()})
    {
        SCOPED_TRACE(player->name);
        ExpectMerged(player->Room());
    }

    // The member set merges into B's own member, and reaches A's map through the notification.
    const auto member =
        SetMember(B(), B().Me()->m_primaryKey,
                  {{"name", ToObject("Bee")}, {"properties", FreeMap({{ToObject("level"), ToObject(5)}})}});
    ASSERT_NE(member.response, nullptr) << "code " << member.code;
    Settle();
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"member B"});
    EXPECT_EQ(Since(B(), bMark), std::vector<std::string>{"member B"});
    for (const auto& seen : {B().Me(), B().MemberOf(B().uid), A().MemberOf(B().uid)})
    {
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->m_name, "Bee");
        ASSERT_EQ(seen->m_properties.count("level"), 1U);
        EXPECT_EQ(IntOf(seen->m_properties.at("level")), 5);
    }
    EXPECT_EQ(A().Me()->m_name, "A") << "A's own member is A's";
    ExpectInStep(roomId, {&A(), &B()}, &A());
}

TEST_P(RoomClientsTest, RelaysReachTheOthersFromTheSendersLogin)
{
    const std::int64_t roomId = NewRoom(A());
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    Settle();

    EXPECT_NE(Call<room_message::RoomRelayResponse>(
                  [&](auto onSuccess, auto onFailure)
                  { A().rooms->SendRoomRelay(true, ToObject("all"), onSuccess, onFailure, {}); })
                  .response,
              nullptr);
    EXPECT_NE(
        Call<room_message::RoomDirectRelayResponse>(
            [&](auto onSuccess, auto onFailure)
            { B().rooms->SendRoomDirectRelay(true, C().uid, ToObject("B to C"), onSuccess, onFailure, {}); })
            .response,
        nullptr);
    EXPECT_NE(Call<room_message::RoomRelayCulledResponse>(
                  [&](auto onSuccess, auto onFailure)
                  { C().rooms->SendRoomRelayCulled(false, ToObject("culled"), 1, onSuccess, onFailure, {}); })
                  .response,
              nullptr);
    EXPECT_NE(Call<room_message::RoomDirectRelayCulledResponse>(
                  [&](auto onSuccess, auto onFailure) {
                      C().rooms->SendRoomDirectRelayCulled(false, A().uid, 0, ToObject("C to A"), onSuccess,
                                                           onFailure, {});
                  })
                  .response,
              nullptr);
    Settle();

    struct Heard
    {
        Player* player;
        std::vector<std::string> all;
        std::vector<std::string> direct;
    };
    const Heard heard[] = {
        {&A(), {"culled from C"}, {"C to A from C"}},
        {&B(), {"all from A", "culled from C"}, {}},
        {&C(), {"all from A"}, {"B to C from B"}},
    };
    for (const Heard& h : heard)
    {
        SCOPED_TRACE(h.player->name);
        std::vector<std::string> all;
        for (const auto& relay : h.player->relays)
        {
            EXPECT_EQ(relay->m_roomId, roomId);
            all.push_back(TextOf(relay->m_messageToRelay) + " from " + NameOf(relay->m_fromUid));
        }
        std::vector<std::string> direct;
        for (const auto& relay : h.player->directRelays)
        {
            EXPECT_EQ(relay->m_roomId, roomId);
            direct.push_back(TextOf(relay->m_messageToRelay) + " from " + NameOf(relay->m_fromUid));
        }
        EXPECT_EQ(all, h.all);
        EXPECT_EQ(direct, h.direct);
    }
    ExpectInStep(roomId, {&A(), &B(), &C()}, &A());

    // An unreliable relay whose answer the server drops ends in a time-out even without one of its own.
    auto settings = A().rooms->GetSettings();
    settings.m_relayTimeoutMs = 200;
    A().rooms->SetSettings(settings);
    m_server->GetFaults().Set(MetaClassT<room_message::RoomRelayMessage>::GetInstance(),
                              devserver::Fault::NeverAnswer());
    const auto dropped = Call<room_message::RoomRelayResponse>(
        [&](auto onSuccess, auto onFailure)
        { A().rooms->SendRoomRelay(false, ToObject("lost"), onSuccess, onFailure, {}); });
    EXPECT_EQ(dropped.code, codes::RequestTimeout);
}

TEST_P(RoomClientsTest, KickOwnerLeaveDeleteAndCloseTellTheOthers)
{
    const std::int64_t roomId = NewRoom(A());
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    Settle();
    std::size_t aMark = A().events.size();
    std::size_t bMark = B().events.size();
    std::size_t cMark = C().events.size();

    // Kick: C is out and told so; the others see C leave.
    const auto kicked = Kick(A(), C().uid);
    ASSERT_NE(kicked.response, nullptr) << "code " << kicked.code;
    Settle();
    EXPECT_EQ(Since(C(), cMark), std::vector<std::string>{"kicked"});
    ExpectOutside(C());
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"leave C"});
    EXPECT_EQ(Since(B(), bMark), std::vector<std::string>{"leave C"});
    ExpectInStep(roomId, {&A(), &B()}, &A());

    // C may come back; then the owner leaves: the earliest-joined (B) owns, and the others hear the leave,
    // then the owner change while their room is still the old one, then the room.
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    Settle();
    Since(A(), aMark);
    Since(B(), bMark);
    Since(C(), cMark);
    ASSERT_NE(Leave(A()).response, nullptr);
    Settle();
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"left"});
    ExpectOutside(A());
    for (Player* player : {&B(), &C()})
    {
        SCOPED_TRACE(player->name);
        std::size_t& mark = player == &B() ? bMark : cMark;
        EXPECT_EQ(Since(*player, mark),
                  (std::vector<std::string>{"leave A", "owner A to B", "set notification", "set"}));
    }
    ExpectInStep(roomId, {&B(), &C()}, &B());

    // Delete: the deleter's answer and the other's notification both take them out; the id is not reused.
    ASSERT_NE(Call<core_message::DeleteResponse>([&](auto onSuccess, auto onFailure)
                                                 { B().rooms->DeleteRoom(onSuccess, onFailure, {}); })
                  .response,
              nullptr);
    Settle();
    EXPECT_EQ(Since(B(), bMark), std::vector<std::string>{"deleted"});
    EXPECT_EQ(Since(C(), cMark), (std::vector<std::string>{"delete", "deleted"}));
    ExpectOutside(B());
    ExpectOutside(C());
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), 0U);
    EXPECT_EQ(Join(A(), roomId).code, RoomErrorCode::RoomNotFound);

    // Close: the owner's connection ends; the others hear it leave and the owner change, its own client
    // is out of the room.
    const std::int64_t next = NewRoom(B());
    EXPECT_GT(next, roomId);
    ASSERT_NE(Join(C(), next).response, nullptr);
    ASSERT_NE(Join(A(), next).response, nullptr);
    Settle();
    Since(A(), aMark);
    Since(C(), cMark);
    B().client->channel->Close();
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return A().Room() != nullptr && A().Room()->m_memberCount == 2 &&
                   NameOf(A().Room()->m_ownerUid) == "C";
        }));
    Settle();
    ExpectOutside(B());
    for (Player* player : {&A(), &C()})
    {
        SCOPED_TRACE(player->name);
        std::size_t& mark = player == &A() ? aMark : cMark;
        EXPECT_EQ(Since(*player, mark),
                  (std::vector<std::string>{"leave B", "owner B to C", "set notification", "set"}));
    }
    ExpectInStep(next, {&C(), &A()}, &C());
}

TEST_P(RoomClientsTest, EveryRefusalLeavesEveryClientAsItWas)
{
    nolva::test::LogCapture log;
    // A owns a full room of two with B; C owns a locked room and one that is not joinable.
    const std::int64_t full = NewRoom(A(), {{"name", ToObject("Full")}, {"capacity", ToObject(2)}});
    ASSERT_NE(Join(B(), full).response, nullptr);
    Settle();
    const std::int64_t bMember = B().Me()->m_primaryKey;
    const std::int64_t aMember = A().Me()->m_primaryKey;
    // C is in both of its rooms on the server; its client holds the last one.
    const std::int64_t locked = NewRoom(C(), {{"password", ToObject(kPassword)}});
    const std::int64_t shut = NewRoom(C(), {{"isJoinable", ToObject(false)}});
    Settle();
    const std::int64_t missing = 1000;
    const auto notJoining = std::make_shared<room_message::RoomCreateMessage>(RoomClass());
    notJoining->m_joinImmediately = false;

    struct Case
    {
        const char* name;
        std::function<Outcome<Object>()> send;
        std::int32_t code;
        const MetaClass* failureClass;
    };
    // Each client operation's failure, as an Outcome of Object.
    const auto failed = [](auto outcome)
    {
        Outcome<Object> result;
        result.done = outcome.done;
        result.code = outcome.code;
        result.failure = outcome.failure;
        result.response = outcome.response;
        return result;
    };
    const MetaClass* createFailed = MetaClassT<core_message::CreateFailedResponse>::GetInstance();
    const MetaClass* joinFailed = MetaClassT<room_message::RoomJoinFailedResponse>::GetInstance();
    const MetaClass* leaveFailed = MetaClassT<room_message::RoomLeaveFailedResponse>::GetInstance();
    const MetaClass* setFailed = MetaClassT<core_message::SetFailedResponse>::GetInstance();
    const MetaClass* memberFailed = MetaClassT<room_message::RoomSetMemberFailedResponse>::GetInstance();
    const MetaClass* deleteFailed = MetaClassT<core_message::DeleteFailedResponse>::GetInstance();
    const MetaClass* kickFailed = MetaClassT<match_message::MatchRoomKickFailedResponse>::GetInstance();
    const Case cases[] = {
        {"create: unknown property",
         [&] {
             return failed(Create(C(), {{"colour", ToObject(1)}}));
         },
         codes::NoSuchProperty, createFailed},
        {"create: spoofed owner",
         [&] {
             return failed(Create(C(), {{"ownerUid", A().uid}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: spoofed id",
         [&] {
             return failed(Create(C(), {{"m_primaryKey", ToObject(1LL)}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: spoofed member count",
         [&] {
             return failed(Create(C(), {{"memberCount", ToObject(0)}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: spoofed member uid",
         [&] {
             return failed(Create(C(), {}, {{"uid", A().uid}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: spoofed member room",
         [&] {
             return failed(Create(C(), {}, {{"roomId", ToObject(static_cast<long long>(full))}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: text for capacity",
         [&] {
             return failed(Create(C(), {{"capacity", ToObject("8")}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: number for joinable",
         [&] {
             return failed(Create(C(), {{"isJoinable", ToObject(1)}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: capacity 0",
         [&] {
             return failed(Create(C(), {{"capacity", ToObject(0)}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: without joining",
         [&]
         {
             return failed(Call<room_message::RoomCreateResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { C().rooms->CreateRoom(notJoining, onSuccess, onFailure, {}); }));
         },
         codes::InvalidPropertySetting, createFailed},
        {"join: no such room", [&] { return failed(Join(C(), missing)); }, RoomErrorCode::RoomNotFound,
         joinFailed},
        {"join: already in", [&] { return failed(Join(B(), full)); }, RoomErrorCode::AlreadyInRoom,
         joinFailed},
        {"join: not joinable", [&] { return failed(Join(A(), shut)); }, RoomErrorCode::RoomNotJoinable,
         joinFailed},
        {"join: full", [&] { return failed(Join(C(), full)); }, RoomErrorCode::RoomFullOfMembers, joinFailed},
        {"join: no password", [&] { return failed(Join(A(), locked)); }, RoomErrorCode::WrongRoomPassword,
         joinFailed},
        {"join: wrong password", [&] { return failed(Join(A(), locked, "opensesamE")); },
         RoomErrorCode::WrongRoomPassword, joinFailed},
        {"join: password's prefix", [&] { return failed(Join(A(), locked, "opensesam")); },
         RoomErrorCode::WrongRoomPassword, joinFailed},
        {"join: spoofed member uid",
         [&] {
             return failed(Join(A(), locked, kPassword, {{"uid", C().uid}}));
         },
         codes::InvalidPropertySetting, joinFailed},
        {"join: unknown member property",
         [&] {
             return failed(Join(A(), locked, kPassword, {{"level", ToObject(3)}}));
         },
         codes::NoSuchProperty, joinFailed},
        {"leave: no such room", [&] { return failed(LeaveRoomOf(A(), missing)); },
         RoomErrorCode::RoomNotFound, leaveFailed},
        {"leave: not a member", [&] { return failed(LeaveRoomOf(A(), locked)); },
         RoomErrorCode::NotRoomMember, leaveFailed},
        {"set: no such room",
         [&] {
             return failed(SetRoom(A(), missing, {{"state", ToObject(1)}}));
         },
         RoomErrorCode::RoomNotFound, setFailed},
        {"set: not a member",
         [&] {
             return failed(SetRoom(A(), locked, {{"state", ToObject(1)}}));
         },
         RoomErrorCode::NotRoomMember, setFailed},
        {"set: not the owner",
         [&] {
             return failed(SetRoom(B(), full, {{"state", ToObject(1)}}));
         },
         RoomErrorCode::NotRoomOwner, setFailed},
        {"set: unknown property",
         [&] {
             return failed(SetRoom(A(), full, {{"colour", ToObject(1)}}));
         },
         codes::NoSuchProperty, setFailed},
        {"set: spoofed owner",
         [&] {
             return failed(SetRoom(A(), full, {{"ownerUid", B().uid}}));
         },
         codes::InvalidPropertySetting, setFailed},
        {"set: spoofed member count",
         [&] {
             return failed(SetRoom(A(), full, {{"m_memberCount", ToObject(1)}}));
         },
         codes::InvalidPropertySetting, setFailed},
        {"set: text for state",
         [&] {
             return failed(SetRoom(A(), full, {{"state", ToObject("1")}}));
         },
         codes::InvalidPropertySetting, setFailed},
        {"set: capacity below the members",
         [&] {
             return failed(SetRoom(A(), full, {{"name", ToObject("Gone")}, {"capacity", ToObject(1)}}));
         },
         codes::InvalidPropertySetting, setFailed},
        {"set member: no such member", [&] { return failed(SetMember(A(), bMember + 100, {})); },
         RoomErrorCode::RoomMemberNotFound, memberFailed},
        {"set member: another's",
         [&] {
             return failed(SetMember(A(), bMember, {{"name", ToObject("x")}}));
         },
         RoomErrorCode::NotAllowedForOtherRoomMember, memberFailed},
        {"set member: unknown property",
         [&] {
             return failed(SetMember(A(), aMember, {{"level", ToObject(1)}}));
         },
         codes::NoSuchProperty, memberFailed},
        {"set member: spoofed uid",
         [&] {
             return failed(SetMember(A(), aMember, {{"uid", B().uid}}));
         },
         codes::InvalidPropertySetting, memberFailed},
        {"set member: spoofed room",
         [&] {
             return failed(SetMember(A(), aMember, {{"roomId", ToObject(static_cast<long long>(locked))}}));
         },
         codes::InvalidPropertySetting, memberFailed},
        {"delete: no such room", [&] { return failed(DeleteRoomOf(A(), missing)); },
         RoomErrorCode::RoomNotFound, deleteFailed},
        {"delete: not a member", [&] { return failed(DeleteRoomOf(A(), locked)); },
         RoomErrorCode::NotRoomMember, deleteFailed},
        {"delete: not the owner",
         [&]
         {
             return failed(Call<core_message::DeleteResponse>(
                 [&](auto onSuccess, auto onFailure) { B().rooms->DeleteRoom(onSuccess, onFailure, {}); }));
         },
         RoomErrorCode::NotRoomOwner, deleteFailed},
        {"kick: no such room", [&] { return failed(KickIn(A(), missing, B().uid)); },
         RoomErrorCode::RoomNotFound, kickFailed},
        {"kick: another room", [&] { return failed(KickIn(A(), locked, C().uid)); },
         RoomErrorCode::NotRoomMember, kickFailed},
        {"kick: not the owner", [&] { return failed(Kick(B(), A().uid)); }, RoomErrorCode::NotRoomOwner,
         kickFailed},
        {"kick: not in the room", [&] { return failed(Kick(A(), C().uid)); },
         RoomErrorCode::RoomMemberNotFound, kickFailed},
        {"kick: nobody", [&] { return failed(Kick(A(), nullptr)); }, RoomErrorCode::RoomMemberNotFound,
         kickFailed},
        {"kick: oneself", [&] { return failed(Kick(A(), A().uid)); }, RoomErrorCode::RoomMemberNotFound,
         kickFailed},
    };
    std::vector<std::size_t> marks;
    for (const Player& player : m_players)
    {
        marks.push_back(player.events.size());
    }
    const std::size_t roomsBefore = m_server->GetRooms().GetRoomCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto outcome = c.send();
        EXPECT_EQ(outcome.response, nullptr);
        EXPECT_EQ(outcome.code, c.code);
        ASSERT_NE(outcome.failure, nullptr);
        EXPECT_EQ(outcome.failure->GetMetaClass(), c.failureClass);
    }
    Settle();
    // Nothing changed anywhere: no event, the same pictures, the rooms as they were on the server.
    for (std::size_t i = 0; i < std::size(m_players); ++i)
    {
        SCOPED_TRACE(m_players[i].name);
        EXPECT_EQ(Since(m_players[i], marks[i]), std::vector<std::string>{});
    }
    ExpectInStep(full, {&A(), &B()}, &A());
    ExpectInStep(shut, {&C()}, &C());
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), roomsBefore);
    const auto room = ServerRoom(C(), full);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_name->m_value, "Full");
    EXPECT_EQ(room->m_capacity, 2);
    EXPECT_EQ(room->m_state, 0);
    EXPECT_EQ(room->m_memberCount, 2);
    EXPECT_EQ(NameOf(room->m_ownerUid), "A");
    EXPECT_EQ(A().MemberOf(B().uid)->m_name, "B");

    // The right password still opens the locked room.
    ASSERT_NE(Join(A(), locked, kPassword).response, nullptr);

    // The room limit: creates succeed up to it, then 5011.
    while (m_server->GetRooms().GetRoomCount() < kMaxRooms)
    {
        ASSERT_NE(Create(A(), {}).response, nullptr);
    }
    const auto limited = Create(B(), {});
    EXPECT_EQ(limited.code, RoomErrorCode::MaxRoomCountReached);
    ASSERT_NE(limited.failure, nullptr);
    EXPECT_EQ(limited.failure->GetMetaClass(), createFailed);
    EXPECT_EQ(B().Room()->m_primaryKey, full) << "a refused create leaves the client in its room";
    EXPECT_FALSE(log.Contains(kPassword));
}

TEST_P(RoomClientsTest, RandomJoinFindsARoomOrSaysThereIsNone)
{
    struct Random
    {
        bool done = false;
        std::shared_ptr<room_message::RoomJoinResponse> response;
        bool failedWithoutMessage = false;
        std::int32_t code = -1;
    };
    const auto joinRandom = [&](Player& player)
    {
        auto random = std::make_shared<Random>();
        player.rooms->JoinRandomRoom(
            player.name,
            [random](auto result)
            {
                random->done = true;
                random->response = result.message;
            },
            [random](FailureResult result)
            {
                random->done = true;
                random->failedWithoutMessage = result.message == nullptr;
                random->code = result.message != nullptr ? result.message->GetErrorCode() : -1;
            },
            {});
        return random;
    };

    // No room at all: a failure without a failure message.
    const auto none = joinRandom(C());
    ASSERT_TRUE(PumpUntil([&] { return none->done; }));
    EXPECT_TRUE(none->failedWithoutMessage);
    ExpectOutside(C());

    const std::int64_t roomId = NewRoom(A(), {{"capacity", ToObject(2)}});
    const auto found = joinRandom(C());
    ASSERT_TRUE(PumpUntil([&] { return found->done; }));
    ASSERT_NE(found->response, nullptr) << "code " << found->code;
    Settle();
    ExpectInStep(roomId, {&A(), &C()}, &A());
}

TEST_P(RoomClientsTest, ARandomJoinThatARacingJoinOutranGetsRoomFull)
{
    const std::int64_t roomId = NewRoom(A(), {{"capacity", ToObject(2)}});
    const auto random = std::make_shared<Outcome<room_message::RoomJoinResponse>>();
    B().rooms->JoinRandomRoom("B", random->OnSuccess(), random->OnFailure(), {});
    // B's search found the room; before its join goes, C fills the room.
    ASSERT_TRUE(PumpUntil([&] { return BHeld().heldRoomId.has_value(); }));
    EXPECT_EQ(*BHeld().heldRoomId, roomId);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    BHeld().Release();
    ASSERT_TRUE(PumpUntil([&] { return random->done; }));
    EXPECT_EQ(random->code, RoomErrorCode::RoomFullOfMembers);
    ASSERT_NE(random->failure, nullptr);
    EXPECT_EQ(random->failure->GetMetaClass(),
              MetaClassT<room_message::RoomJoinFailedResponse>::GetInstance());
    Settle();
    ExpectOutside(B());
    EXPECT_EQ(B().events, std::vector<std::string>{});
    ExpectInStep(roomId, {&A(), &C()}, &A());
}

TEST_P(RoomClientsTest, AClientOfOtherRoomClassesGetsEightAndTheServerKeepsNothing)
{
    // The match-room classes the customizable ones derive from: no room of theirs exists on this server, in
    // the room service or in the record store.
    const auto plain = std::make_shared<client::match::MatchRoomClient>(
        MetaClassT<client::match::room::model::MatchRoom>::GetInstance(),
        MetaClassT<client::match::room::model::MatchRoomMember>::GetInstance());
    plain->Initialize(A().client->channel, A().client->requests);
    const std::int64_t roomId = NewRoom(B());
    auto search = std::make_shared<core_message::SearchMessage>(plain->GetModelClass());
    search->m_limit = 10;
    auto create = std::make_shared<core_message::CreateMessage>(plain->GetModelClass());
    create->m_properties = {{"m_capacity", ToObject(8)}, {"m_isJoinable", ToObject(true)}};
    const auto failed = [](auto outcome) { return outcome.response == nullptr ? outcome.code : 0; };
    struct Case
    {
        const char* name;
        std::function<std::int32_t()> send;
    };
    const Case cases[] = {
        {"create room",
         [&]
         {
             return failed(Call<core_message::CreateResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { plain->CreateRoom(PropertyMap{}, "A", onSuccess, onFailure, {}); }));
         }},
        {"join",
         [&]
         {
             return failed(Call<room_message::RoomJoinResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { plain->JoinRoom(roomId, "A", onSuccess, onFailure, {}); }));
         }},
        {"search joinable",
         [&]
         {
             return failed(Call<core_message::SearchResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { plain->SearchJoinableRooms(search, onSuccess, onFailure, {}); }));
         }},
        {"count joinable",
         [&]
         {
             return failed(Call<core_message::GetCountResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { plain->GetJoinableRoomCount(onSuccess, onFailure, {}); }));
         }},
        {"plain create",
         [&]
         {
             return failed(Call<core_message::CreateResponse>(
                 [&](auto onSuccess, auto onFailure) { plain->Create(create, onSuccess, onFailure, {}); }));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(), codes::IncorrectMessageType);
    }
    EXPECT_EQ(plain->GetMatchRoomData()->GetRoom(), nullptr);
    EXPECT_EQ(m_server->GetStore().Count(plain->GetModelClass()), 0U);
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), 1U);
}

TEST_P(RoomClientsTest, TheOwnerSetsTheRoomsPasswordAndANilOrEmptyOneOpensIt)
{
    nolva::test::LogCapture log;
    const std::int64_t roomId = NewRoom(A(), {{"capacity", ToObject(3)}});
    struct Case
    {
        const char* name;
        std::shared_ptr<Object> password;
        const char* tried;
        std::int32_t code;
    };
    // Each row sets the password, then B tries to join with what it tried (and leaves when it got in).
    const Case cases[] = {
        {"none yet", nullptr, "", 0},
        {"set", ToObject(kPassword), "", RoomErrorCode::WrongRoomPassword},
        {"set, right one", ToObject(kPassword), kPassword, 0},
        {"set, wrong one", ToObject(kPassword), "opensesamE", RoomErrorCode::WrongRoomPassword},
        {"nil opens it", nullptr, "", 0},
        {"set again", ToObject(kPassword), "", RoomErrorCode::WrongRoomPassword},
        {"empty opens it", ToObject(""), "", 0},
        {"nil keeps it open", nullptr, "anything", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(SetRoom(A(), roomId, {{"password", c.password}}).response, nullptr);
        const auto joined = Join(B(), roomId, c.tried);
        EXPECT_EQ(joined.response != nullptr ? 0 : joined.code, c.code);
        if (joined.response != nullptr)
        {
            ASSERT_NE(Leave(B()).response, nullptr);
        }
    }
    Settle();
    ExpectInStep(roomId, {&A()}, &A());
    EXPECT_FALSE(log.Contains(kPassword));
}

INSTANTIATE_TEST_SUITE_P(Protocols, RoomClientsTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace
} // namespace nolva::e2e::test
