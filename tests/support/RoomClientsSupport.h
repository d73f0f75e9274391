// What the end-to-end tests of the room clients share: three logged-in customizable match-room clients on
// their own connections to the devserver, each client's events recorded as lines naming the players, the
// client operations run to their answers, and the checks of each client's picture of its room (room, own
// member, member map, member count). Every room an event or answer hands a client is checked for a
// password as it arrives.
#pragma once

#include "support/E2eSupport.h"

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
#include "client/room/message/RoomGetMembersMessage.h"
#include "client/room/message/RoomGetMembersResponse.h"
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

namespace nolva::e2e::test::rooms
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

// SetUp puts this into the server's configuration before it calls Configure, so a derived fixture
// that sets the limit again overrides it, and this constant then no longer tells the server's
// limit.
constexpr std::size_t kMaxRooms = 6;
constexpr const char* kPassword = "opensesame";

// The class that the hand-built leave, delete, kick and get messages below are constructed with,
// since their ids are plain numbers.
inline const MetaClass* RoomClass() { return MetaClassT<CustomizableMatchRoom>::GetInstance(); }

// Two null uids are not the same, so a player who has not logged in yet never matches a message
// without a uid. The class is compared first, so Compare only sees uids of one kind.
inline bool SameUid(const std::shared_ptr<client::core::UID>& a, const std::shared_ptr<client::core::UID>& b)
{
    return a != nullptr && b != nullptr && a->GetMetaClass() == b->GetMetaClass() && a->Compare(*b) == 0;
}

// Takes the entries by value and moves them on, so a braced list or a temporary can be passed
// directly.
inline std::shared_ptr<net::object::ObjectMapObject> FreeMap(net::object::ObjectMap entries)
{
    return std::make_shared<net::object::ObjectMapObject>(std::move(entries));
}

// -1 for what is no number.
inline int IntOf(const std::shared_ptr<Object>& value)
{
    // The cast of a null pointer is null, so a missing value gives -1 too. A stored -1 can't be
    // told from either case.
    const auto* number = dynamic_cast<const net::object::Number*>(value.get());
    return number != nullptr ? number->ToInt32() : -1;
}

inline std::string TextOf(const std::shared_ptr<Object>& value)
{
    // As with IntOf, null and a value of another class give the same result, here "?", which a
    // real text "?" would also give.
    const auto* text = dynamic_cast<const net::object::StringObject*>(value.get());
    return text != nullptr ? text->m_value : "?";
}

// One player: a connection logged in as its own user, its room client attached to the connection's
// notification dispatcher, and what the client's events said, in order.
struct Player
{
    // Must stay a single letter: ExpectInStep compares it with the first character of the member
    // names.
    std::string name;
    // Not owned. Null until SetUp has connected this player.
    ClientConnection* client = nullptr;
    // Taken from the login answer. NameOf compares against it to turn uids in messages into player
    // names.
    std::shared_ptr<client::core::UID> uid;
    // For B this is really a HeldJoinClient, which BHeld depends on.
    std::shared_ptr<CustomizableMatchRoomClient> rooms;
    // Only ever appended to. Tests keep an index into it as the mark for Since, so removing lines
    // would leave that mark pointing at the wrong place or past the end.
    std::vector<std::string> events;
    // What was wrong with the rooms events and answers handed to this player, checked as they arrived
    // (the owner's own client later writes what it set into its cached room).
    std::vector<std::string> roomFaults;
    // Filled together with the "relay" lines in events, so the second such line belongs to
    // relays[1].
    std::vector<std::shared_ptr<room_message::RoomRelayNotification>> relays;
    // Paired with the "direct relay" lines in the same way.
    std::vector<std::shared_ptr<room_message::RoomDirectRelayNotification>> directRelays;

    // Notes faults instead of failing on the spot; TearDown turns them into failures. A null room
    // is accepted silently, as an event or answer may carry none.
    void Saw(const std::shared_ptr<Object>& room)
    {
        const auto* typed = dynamic_cast<const CustomizableMatchRoom*>(room.get());
        if (room != nullptr && typed == nullptr)
        {
            // An object of another class can't be checked for a password, so its class name is
            // recorded as the fault.
            roomFaults.push_back("a " + room->GetMetaClass()->GetDisplayName());
        }
        else if (typed != nullptr && typed->m_password != nullptr)
        {
            // The test is for a null pointer, so a password object counts whatever text it holds.
            // For room 7 the line reads "room 7 with its password".
            roomFaults.push_back("room " + std::to_string(typed->m_primaryKey) + " with its password");
        }
    }
    // Reads what the client itself holds and asks the server nothing; ServerRoom does that. Null
    // means either no room or a room of another class.
    std::shared_ptr<CustomizableMatchRoom> Room() const
    {
        return std::dynamic_pointer_cast<CustomizableMatchRoom>(rooms->GetRoomData()->GetRoom());
    }
    // The player's own member entry as the client holds it, null under the same conditions as
    // Room.
    std::shared_ptr<CustomizableMatchRoomMember> Me() const
    {
        return std::dynamic_pointer_cast<CustomizableMatchRoomMember>(
            rooms->GetRoomData()->GetJoinedMember());
    }
    // A reference to the client's map, not a snapshot: notifications handled during a later pump
    // can change what it shows.
    const client::room::MemberMap& Members() const { return rooms->GetRoomData()->GetMembers(); }
    std::shared_ptr<CustomizableMatchRoomMember>
    MemberOf(const std::shared_ptr<client::core::UID>& user) const
    {
        // A user without an entry and an entry of another class both give null.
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

    // Sends nothing: neither callback can run until Release makes the real call. A test can
    // therefore wait for heldRoomId, change the room through the other players, and then release.
    void JoinRoom(std::int64_t roomId, const std::string& memberName,
                  TypedCallback<room_message::RoomJoinResponse> onSuccess, FailureCallback onFailure,
                  client::core::request::RequestTimeout timeout) override
    {
        // Set together with the stored call. A second join before Release replaces the first,
        // whose callbacks then never run.
        heldRoomId = roomId;
        // The arguments are captured by value because memberName is a reference that may be gone
        // by the time of Release. The call names the base class explicitly; a plain virtual call
        // would come back here and be held again.
        m_release = [this, roomId, memberName, onSuccess, onFailure, timeout]
        { CustomizableMatchRoomClient::JoinRoom(roomId, memberName, onSuccess, onFailure, timeout); };
    }
    // Does nothing when no join is held, so it can be called twice without sending the join twice.
    void Release()
    {
        // The stored call is taken out and the member cleared before it runs. If the join led to
        // another JoinRoom on this client, that one would be stored anew and not wiped afterwards.
        auto release = std::move(m_release);
        m_release = nullptr;
        if (release)
        {
            release();
        }
    }

    // Empty until the first join is held. Release does not reset it, so it tells which room was
    // last chosen, not whether a join is still waiting.
    std::optional<std::int64_t> heldRoomId;

private:
    // Empty when no join is waiting.
    std::function<void()> m_release;
};

// Runs once per protocol case. The operation helpers go through Call, which pumps until the answer
// is in, so a test reads as a plain sequence of steps. Notifications to the other players may come
// later than that answer, which is what Settle is for.
class RoomClientsFixture : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    // The server must be running before the players connect, and each must have logged in before
    // its uid can be stored.
    void SetUp() override
    {
        auto config = DefaultConfig();
        config.m_rooms.m_maxRooms = kMaxRooms;
        // Called after the defaults are filled in and before the server takes the configuration,
        // so an override sees the defaults and has the last word.
        Configure(config);
        StartServer(config);
        const char* names[] = {"A", "B", "C"};
        for (std::size_t i = 0; i < std::size(m_players); ++i)
        {
            Player& player = m_players[i];
            player.name = names[i];
            // Keeps the address of the connection that ConnectRoom returns by reference, so that
            // connection has to stay in place for as long as the player is used.
            player.client = &ConnectRoom(GetParam().protocol);
            const auto login = Login(*player.client, MakeLogin(kApplicationId));
            // A failed login ends SetUp at once. The test body is then skipped, but TearDown still
            // runs, with later players lacking client and rooms; it must not touch those.
            ASSERT_NE(login.response, nullptr);
            player.uid = login.response->m_uid;
            // Index 1 is B, the only player whose random join can be held. Moving this to another
            // index would make the cast in BHeld invalid.
            player.rooms =
                i == 1 ? std::make_shared<HeldJoinClient>() : std::make_shared<CustomizableMatchRoomClient>();
            player.rooms->Initialize(player.client->channel, player.client->requests);
            player.rooms->SetNotificationDispatcher(player.client->messages);
            Record(player);
        }
    }

    // A fixture's own settings, before the server starts.
    virtual void Configure(devserver::DevServerConfig&) {}

    // The name of the player of that uid, "?" for none.
    std::string NameOf(const std::shared_ptr<client::core::UID>& uid) const
    {
        for (const Player& player : m_players)
        {
            // Players not yet logged in have a null uid, which SameUid never matches, so this also
            // works halfway through SetUp.
            if (SameUid(player.uid, uid))
            {
                return player.name;
            }
        }
        return "?";
    }
    std::string NameOf(const std::shared_ptr<Object>& member) const
    {
        // Null and members of another class become "?", the same as a member whose uid belongs to
        // none of the three players.
        const auto* typed = dynamic_cast<const CustomizableMatchRoomMember*>(member.get());
        return typed != nullptr ? NameOf(typed->m_uid) : "?";
    }

    // Every event of the player's client, as a line naming the players concerned.
    void Record(Player& player)
    {
        // The handlers outlive this call and keep the pointer. It points into m_players, whose
        // elements don't move while the fixture lives.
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
        // Notification lines are worded differently from the client's own events: "join B", "leave
        // B", "delete" and "set notification" against "joined", "left", "deleted" and "set". Tests
        // can thus tell which of the two a client raised, and in what order.
        rooms.AddRoomJoinNotificationHandler(
            [this, p](auto args)
            { p->events.push_back("join " + NameOf(args.message->m_newlyJoinedMember)); });
        rooms.AddRoomLeaveNotificationHandler(
            [this, p](auto args) { p->events.push_back("leave " + NameOf(args.message->m_goneMember)); });
        rooms.AddRoomDeleteNotificationHandler([p](auto) { p->events.push_back("delete"); });
        // The notification carries a room of its own, so it is checked for a password separately
        // from the one in the set event above.
        rooms.AddRoomSetNotificationHandler(
            [p](auto args)
            {
                p->events.push_back("set notification");
                p->Saw(args.message->m_room);
            });
        rooms.AddRoomSetMemberNotificationHandler(
            [this, p](auto args) { p->events.push_back("member " + NameOf(args.message->m_member)); });
        // The line records the order among other events, while the stored message lets a test look
        // at its content.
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
        // Gives lines such as "owner A to B". Either side is "?" when its room is missing or of
        // another class, or when the owner is none of the three players.
        rooms.AddRoomOwnerChangedHandler(
            [this, p](auto args)
            {
                // Raised while the client still holds the room as it was.
                const auto before = p->Room();
                // The new owner comes from the message, since the client's own room does not show
                // it yet.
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
        // The operation is started here, before Call returns, which is why the helpers' lambdas
        // may capture their arguments by reference.
        send(outcome->OnSuccess(), outcome->OnFailure());
        // EXPECT is needed because ASSERT can't be used in a function that returns a value. If no
        // answer comes the test is marked failed but continues with an unfinished outcome, so
        // callers check response before using it.
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        return *outcome;
    }

    // Returns the raw outcome, so it also suits creates that are meant to fail. Pass a member name
    // starting with the player's letter if ExpectInStep is to check the room; NewRoom does so.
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
        // The id is read from the room the client holds, not from the answer, so it also depends
        // on the client having taken the room over. It is -1 when the client holds none.
        return player.Room() != nullptr ? player.Room()->m_primaryKey : -1;
    }
    // Uses the overload with a password and member properties, not the one HeldJoinClient
    // overrides.
    Outcome<room_message::RoomJoinResponse> Join(Player& player, std::int64_t roomId,
                                                 const std::string& password = {}, PropertyMap member = {})
    {
        // An empty map stands for the default, the player's own name, which ExpectInStep relies
        // on. A join with no member properties at all therefore can't be made through this helper.
        if (member.empty())
        {
            member = {{"name", ToObject(player.name)}};
        }
        return Call<room_message::RoomJoinResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->JoinRoom(roomId, password, member, onSuccess, onFailure, {}); });
    }
    // The room is named by id, so a test can also try to set a room that the player doesn't own or
    // isn't in.
    Outcome<core_message::SetResponse> SetRoom(Player& player, std::int64_t roomId, PropertyMap properties)
    {
        return Call<core_message::SetResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->SetRoom(roomId, properties, onSuccess, onFailure, {}); });
    }
    // Takes the member's id, not the player's uid, so one player can aim at another's entry.
    Outcome<room_message::RoomSetMemberResponse> SetMember(Player& player, std::int64_t memberId,
                                                           PropertyMap properties)
    {
        return Call<room_message::RoomSetMemberResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->SetRoomMember(memberId, properties, onSuccess, onFailure, {}); });
    }
    // Names no room and leaves that to the client; use LeaveRoomOf to name one.
    Outcome<room_message::RoomLeaveResponse> Leave(Player& player)
    {
        return Call<room_message::RoomLeaveResponse>([&](auto onSuccess, auto onFailure)
                                                     { player.rooms->LeaveRoom(onSuccess, onFailure, {}); });
    }
    // Builds the message by hand, so the id can be that of a room the player is not in, or of none
    // at all.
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
        // The delete message is generic to all models; the class passed here makes the key mean a
        // room.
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
    // Unlike Kick, this states the room in the message, so a test can name one other than the
    // player's own.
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
        // Stays empty when the search fails, so an empty result alone doesn't prove that the
        // server found no rooms.
        std::vector<std::int64_t> ids;
        if (found.response != nullptr)
        {
            for (const auto& room : found.response->m_modelCollection.m_value)
            {
                // Search results are rooms handed to a client too, so each goes through the
                // password check.
                player.Saw(room);
                const auto* typed = dynamic_cast<const CustomizableMatchRoom*>(room.get());
                // An entry of another class is kept as -1, so the list has as many ids as the
                // answer has rooms.
                ids.push_back(typed != nullptr ? typed->m_primaryKey : -1);
            }
        }
        return ids;
    }
    // A failed count gives -1, which can't be mistaken for a true count of 0.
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
        // A failed get gives null, which lets a test check that a room is gone. A model of another
        // class also ends as null, but Saw records that as a fault.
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
        // Call it once the notifications have arrived, usually after Settle. An ASSERT in here
        // leaves only this method: the remaining players go unchecked and the calling test runs
        // on.
        for (Player* player : in)
        {
            SCOPED_TRACE(player->name);
            const auto room = player->Room();
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(room->m_primaryKey, roomId);
            // With A, B and C in the room each client must show 3, including A's, which held the
            // room before the others joined and learns of them through notifications.
            EXPECT_EQ(room->m_memberCount, static_cast<std::int32_t>(in.size()));
            // Compared by name, so a missing or unknown owner shows as "?" in the failure. The
            // owner argument must not be null.
            EXPECT_EQ(NameOf(room->m_ownerUid), owner->name);
            ASSERT_NE(player->Me(), nullptr);
            EXPECT_TRUE(SameUid(player->Me()->m_uid, player->uid));
            EXPECT_EQ(player->Me()->m_roomId, roomId);
            std::set<std::string> names;
            for (const auto& [uid, member] : player->Members())
            {
                const auto* typed = dynamic_cast<const CustomizableMatchRoomMember*>(member.get());
                // Guards the reads of typed that follow; an entry of another class would otherwise
                // be a null dereference.
                ASSERT_NE(typed, nullptr);
                // A member's name starts with its player's.
                EXPECT_EQ(typed->m_name.substr(0, 1), NameOf(uid));
                EXPECT_EQ(typed->m_roomId, roomId);
                // A uid that belongs to none of the players adds "?", which is never expected, so
                // strangers in the map are caught as well.
                names.insert(NameOf(uid));
            }
            std::set<std::string> expected;
            for (const Player* other : in)
            {
                expected.insert(other->name);
            }
            // Catches both missing and leftover members: if C has left but a client still lists
            // it, {A, B, C} is compared with {A, B} and fails.
            EXPECT_EQ(names, expected);
        }
    }
    // All three parts must be cleared together; a client that dropped its room but kept its member
    // or the member map fails here.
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
        // The mark must not be beyond the end of events. With five events and a mark of 2, this
        // returns the third to the fifth.
        std::vector<std::string> events(player.events.begin() + static_cast<std::ptrdiff_t>(mark),
                                        player.events.end());
        // Moves the caller's mark, to 5 in that example, so calling again at once returns an empty
        // list.
        mark = player.events.size();
        return events;
    }

    // Makes the password check part of every test, even those that never look at roomFaults. An
    // override in a derived fixture has to call this one to keep it.
    void TearDown() override
    {
        for (const Player& player : m_players)
        {
            SCOPED_TRACE(player.name);
            // Compared with an empty list and not just tested for emptiness, so a failure prints
            // the recorded lines.
            EXPECT_EQ(player.roomFaults, std::vector<std::string>{});
        }
        E2eTest::TearDown();
    }

    Player& A() { return m_players[0]; }
    Player& B() { return m_players[1]; }
    Player& C() { return m_players[2]; }
    // The cast is unchecked and holds only because SetUp gives B a HeldJoinClient.
    HeldJoinClient& BHeld() { return static_cast<HeldJoinClient&>(*B().rooms); }

    // A fixed array, because the event handlers keep pointers to its elements; a container that
    // moves them would leave those pointers dangling.
    Player m_players[3];
};

} // namespace nolva::e2e::test::rooms
