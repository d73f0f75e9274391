// The room notifications as a match-room client hears them through its listeners: what each does to the
// member map, the current room and its member count, which events it raises and in what order, for the
// current room, another room, no room and a payload the client cannot use; and the listeners' keys,
// attaching, moving, detaching and destruction.
#include "support/LogCapture.h"
#include "support/RoomClientTestSupport.h"

#include "client/core/message/MessageDispatcher.h"
#include "client/match/room/message/MatchRoomKickNotification.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::client::room::test
{
namespace
{

using namespace room::message;
using match::room::message::MatchRoomKickNotification;
using Strings = std::vector<std::string>;

// Delivers notifications through the fixture's channel and compares what the client raised and
// kept with written expectations. The constructor hangs recorders on the client's events, and
// Event() turns a raised event into one string with the room state at that moment, so one
// comparison covers order, timing and state. The table test resets one client between rows, enters
// room 7 where a row asks for it, and delivers once. Later tests swap the dispatcher, destroy the
// client or change its handlers, and the recorders may then run without a client.
class RoomNotificationTest : public ::testing::Test, public RoomClientFixture
{
protected:
    // The recorders go in before a test body runs, so a handler added later for the same event is
    // called after them. AHandlerMayDropTheClient relies on this to record the owner change first.
    RoomNotificationTest()
    {
        client->AddRoomJoinNotificationHandler([this](auto) { Event("join"); });
        client->AddRoomLeaveNotificationHandler([this](auto) { Event("leave"); });
        client->AddRoomDeleteNotificationHandler([this](auto) { Event("delete"); });
        client->AddRoomSetNotificationHandler([this](auto) { Event("set"); });
        client->AddRoomSetMemberNotificationHandler([this](auto) { Event("set member"); });
        client->AddRoomRelayNotificationHandler([this](auto) { Event("relay"); });
        client->AddRoomDirectRelayNotificationHandler([this](auto) { Event("direct relay"); });
        client->AddMatchRoomKickNotificationHandler([this](auto) { Event("kick"); });
        // The last three are not tied to a message of their own. An owner change comes before the
        // set recorder, RoomSet after it, and RoomDeleted after the delete recorder.
        client->AddRoomOwnerChangedHandler([this](auto) { Event("owner changed"); });
        client->AddRoomSetHandler([this](RoomSetEventArgs) { Event("RoomSet"); });
        client->AddRoomDeletedHandler([this](RoomDeletedEventArgs) { Event("RoomDeleted"); });
    }

    // Each event with the state its handlers see: room id (or -), member count, map size.
    void Event(const std::string& name)
    {
        // A handler can reset the fixture's client while the same notification still has events to
        // raise. Without this branch the next recorder would go through a null pointer.
        if (client == nullptr)
        {
            events.push_back(name + " after the client went");
            return;
        }
        // The cast gives null when there is no room, which is written as a dash. In room 7 with
        // count 1 and two mapped members a join that changes neither is recorded as "join 7/1 2".
        const auto room =
            std::dynamic_pointer_cast<match::room::model::MatchRoom>(client->GetRoomData()->GetRoom());
        // The count is a field of the room and the last number is the map's size, so the two can
        // differ.
        events.push_back(name + " " +
                         (room != nullptr
                              ? std::to_string(room->m_primaryKey) + "/" + std::to_string(room->m_memberCount)
                              : std::string("-")) +
                         " " + std::to_string(client->GetRoomData()->GetMembers().size()));
    }

    Strings events;
    LogCapture m_capture;
};

std::shared_ptr<RoomJoinNotification> Joined(std::shared_ptr<CustomizableMatchRoomMember> member,
                                             std::int64_t room)
{
    auto n = std::make_shared<RoomJoinNotification>(RoomClass());
    n->m_primaryKey = room;
    n->m_newlyJoinedMember = std::move(member);
    return n;
}

// The member need not be the object held in the map, as a leave finds its entry by uid: uid 1 is
// taken out, uid 9 finds nothing and the count stays 1.
std::shared_ptr<RoomLeaveNotification> Left(std::shared_ptr<CustomizableMatchRoomMember> member,
                                            std::int64_t room)
{
    auto n = std::make_shared<RoomLeaveNotification>(RoomClass());
    n->m_primaryKey = room;
    n->m_goneMember = std::move(member);
    return n;
}

// Takes any object rather than a room, so that a row can send null, a plain MatchRoom or a member
// instead.
std::shared_ptr<RoomSetNotification> SetTo(ObjectPtr room)
{
    auto n = std::make_shared<RoomSetNotification>(RoomClass());
    n->m_room = std::move(room);
    return n;
}

struct Case
{
    const char* name;
    // Enter room 7 (count 1, members 2: uid 2 own, uid 1 other) first.
    bool inRoom;
    // A factory, called when its row runs, so the message holds nothing from an earlier delivery.
    std::function<ObjectPtr()> notification;
    Strings events;
    // Room id and count after, or -1 for no room.
    std::int64_t roomAfter;
    // Compared only when a room is expected; the 0 in rows with roomAfter -1 is not looked at.
    std::int32_t countAfter;
    std::size_t membersAfter;
};

// Apart from the owner change, which sees the old room, the strings show the state already
// changed. A join of uid 5 in room 7 takes the count from 1 to 2 and the map from 2 to 3, hence
// "join 7/2 3".
std::vector<Case> Cases()
{
    return {
        {"join: a new member of the current room",
         true,
         [] { return Joined(MakeMember(5, 5, 7), 7); },
         {"join 7/2 3"},
         7,
         2,
         3},
        {"join: a member already there replaces, the count stays",
         true,
         [] { return Joined(MakeMember(6, 1, 7), 7); },
         {"join 7/1 2"},
         7,
         1,
         2},
        {"join: another room's member joins the map all the same",
         true,
         [] { return Joined(MakeMember(5, 5, 8), 8); },
         {"join 7/2 3"},
         7,
         2,
         3},
        {"join: no room, no count",
         false,
         [] { return Joined(MakeMember(5, 5, 7), 7); },
         {"join - 1"},
         -1,
         0,
         1},
        {"join: no member", true, [] { return Joined(nullptr, 7); }, {}, 7, 1, 2},
        {"join: a member without uid",
         true,
         []
         {
             auto m = MakeMember(5, 5, 7);
             // The map is keyed by uid, so this member has no place in it. The rest of the payload
             // is usable.
             m->m_uid = nullptr;
             return Joined(m, 7);
         },
         {},
         7,
         1,
         2},
        {"leave: a member of the current room",
         true,
         [] { return Left(MakeMember(1, 1, 7), 7); },
         {"leave 7/0 1"},
         7,
         0,
         1},
        {"leave: the own member leaves the joined member in place",
         true,
         [] { return Left(MakeMember(3, 2, 7), 7); },
         {"leave 7/0 1"},
         7,
         0,
         1},
        {"leave: a uid not in the map changes no count",
         true,
         [] { return Left(MakeMember(9, 9, 7), 7); },
         {"leave 7/1 2"},
         7,
         1,
         2},
        {"leave: no room", false, [] { return Left(MakeMember(1, 1, 7), 7); }, {"leave - 0"}, -1, 0, 0},
        {"delete: the current room",
         true,
         []
         {
             auto n = std::make_shared<RoomDeleteNotification>(RoomClass());
             n->m_primaryKey = 7;
             return n;
         },
         {"delete - 0", "RoomDeleted - 0"},
         -1,
         0,
         0},
        {"delete: another room",
         true,
         []
         {
             auto n = std::make_shared<RoomDeleteNotification>(RoomClass());
             // Room 8 is not the current room, so not even the delete event is raised, unlike a
             // join, which ignores the difference.
             n->m_primaryKey = 8;
             return n;
         },
         {},
         7,
         1,
         2},
        {"delete: no room",
         false,
         []
         {
             auto n = std::make_shared<RoomDeleteNotification>(RoomClass());
             n->m_primaryKey = 7;
             return n;
         },
         {},
         -1,
         0,
         0},
        {"set: same owner, the room replaced",
         true,
         [] { return SetTo(MakeRoom(7, 1, "n")); },
         {"set 7/1 2", "RoomSet 7/1 2"},
         7,
         1,
         2},
        {"set: a new owner first, while the old room is held",
         true,
         []
         {
             auto room = MakeRoom(7, 2, "n");
             // A count the old room does not have tells the two apart: 7/1 is still held at the
             // owner change, 7/5 is the new one. The map keeps its 2 entries, as a set replaces no
             // members.
             room->m_memberCount = 5;
             return SetTo(room);
         },
         {"owner changed 7/1 2", "set 7/5 2", "RoomSet 7/5 2"},
         7,
         5,
         2},
        {"set: another room becomes the current one",
         true,
         [] { return SetTo(MakeRoom(8, 2)); },
         {"owner changed 7/1 2", "set 8/1 2", "RoomSet 8/1 2"},
         8,
         1,
         2},
        {"set: no room", false, [] { return SetTo(MakeRoom(8)); }, {"set 8/1 0", "RoomSet 8/1 0"}, 8, 1, 0},
        {"set: nil room", true, [] { return SetTo(nullptr); }, {}, 7, 1, 2},
        {"set: a room of another class",
         true,
         [] { return SetTo(std::make_shared<match::room::model::MatchRoom>()); },
         {},
         7,
         1,
         2},
        {"set: a member in the room's place", true, [] { return SetTo(MakeMember(1, 1, 7)); }, {}, 7, 1, 2},
        {"set member: another member replaces its entry",
         true,
         []
         {
             auto n = std::make_shared<RoomSetMemberNotification>(MemberClass());
             n->m_member = MakeMember(1, 1, 7, "new");
             return n;
         },
         {"set member 7/1 2"},
         7,
         1,
         2},
        {"set member: nil",
         true,
         [] { return std::make_shared<RoomSetMemberNotification>(MemberClass()); },
         {},
         7,
         1,
         2},
        {"relay: state untouched",
         true,
         []
         {
             auto n = std::make_shared<RoomRelayNotification>();
             // The current room is 7 and the event is still raised, so relays are not filtered by
             // room.
             n->m_roomId = 8;
             return n;
         },
         {"relay 7/1 2"},
         7,
         1,
         2},
        {"direct relay: no room",
         false,
         [] { return std::make_shared<RoomDirectRelayNotification>(); },
         {"direct relay - 0"},
         -1,
         0,
         0},
        {"kick: for any room id, reset first",
         true,
         []
         {
             auto n = std::make_shared<MatchRoomKickNotification>(RoomClass());
             // The current room is 7, yet a kick for 8 clears both the room and the map before the
             // event.
             n->m_roomId = 8;
             return n;
         },
         {"kick - 0"},
         -1,
         0,
         0},
        {"kick: no room",
         false,
         [] { return std::make_shared<MatchRoomKickNotification>(RoomClass()); },
         {"kick - 0"},
         -1,
         0,
         0},
    };
}

TEST_F(RoomNotificationTest, EachNotificationInEachState)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // One client serves the whole table; without this a row would start in the room of the row
        // before.
        client->ResetRoomState();
        if (c.inRoom)
        {
            EnterRoom(7);
        }
        // Drops the strings of the last row and whatever the setup may have raised, so the
        // comparison covers this delivery alone.
        events.clear();
        connection.channel->Deliver(c.notification());
        EXPECT_EQ(events, c.events);
        const auto room =
            std::dynamic_pointer_cast<match::room::model::MatchRoom>(client->GetRoomData()->GetRoom());
        if (c.roomAfter < 0)
        {
            EXPECT_EQ(room, nullptr);
        }
        else
        {
            // Stops on a missing room, because the next lines read through the pointer; later rows
            // are then not run.
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(room->m_primaryKey, c.roomAfter);
            EXPECT_EQ(room->m_memberCount, c.countAfter);
        }
        EXPECT_EQ(client->GetRoomData()->GetMembers().size(), c.membersAfter);
    }
}

TEST_F(RoomNotificationTest, AMemberIsKeyedByItsUidValue)
{
    EnterRoom(7);
    const auto own = client->GetRoomData()->GetJoinedMember();
    auto n = std::make_shared<RoomSetMemberNotification>(MemberClass());
    n->m_member = MakeMember(3, 2, 7, "renamed");
    connection.channel->Deliver(n);
    const auto& members = client->GetRoomData()->GetMembers();
    EXPECT_EQ(std::dynamic_pointer_cast<CustomizableMatchRoomMember>(members.at(User(2)))->m_name, "renamed");
    EXPECT_EQ(client->GetRoomData()->GetJoinedMember(), own) << "the joined member is not replaced";
}

// The keys: the room class for four, the member class for set member, none for the relays; the kick under
// the room class. A notification under another class is not delivered.
TEST_F(RoomNotificationTest, ListenerKeys)
{
    // Four under the room class, one under the member class, two relays and the kick: 4 + 1 + 2 +
    // 1 = 8.
    EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 8u);
    EnterRoom(7);
    auto underMember = std::make_shared<RoomSetNotification>(MemberClass());
    underMember->m_room = MakeRoom(7, 2);
    connection.channel->Deliver(underMember);
    auto underRoom = std::make_shared<RoomSetMemberNotification>(RoomClass());
    underRoom->m_member = MakeMember(1, 1, 7);
    connection.channel->Deliver(underRoom);
    // Rooms derive from MatchRoom, as the cast in Event() shows, but the key must match exactly: a
    // base of the room class is not enough.
    auto otherService = std::make_shared<RoomJoinNotification>(
        net::object::MetaClassT<match::room::model::MatchRoom>::GetInstance());
    otherService->m_newlyJoinedMember = MakeMember(5, 5, 7);
    connection.channel->Deliver(otherService);
    auto kickOther = std::make_shared<MatchRoomKickNotification>(MemberClass());
    connection.channel->Deliver(kickOther);
    // The list is not cleared after EnterRoom, so this also holds that entering a room raises none
    // of the recorded events.
    EXPECT_TRUE(events.empty());

    auto relay = std::make_shared<RoomRelayNotification>();
    relay->m_fromUid = User(1);
    relay->m_messageToRelay = Text("hi");
    std::vector<std::string> texts;
    client->AddRoomRelayNotificationHandler(
        [&texts](core::NotificationEventArgs<std::shared_ptr<RoomRelayNotification>> args)
        {
            texts.push_back(
                std::static_pointer_cast<net::object::StringObject>(args.message->m_messageToRelay)->m_value);
            EXPECT_NE(args.channel, nullptr);
        });
    connection.channel->Deliver(relay);
    EXPECT_EQ(texts, Strings{"hi"});
}

TEST_F(RoomNotificationTest, AttachTwiceSecondDispatcherDetachAndDestroy)
{
    // The same dispatcher again: each key replaced (logged at DEBUG), one delivery still.
    m_capture.Clear();
    client->SetNotificationDispatcher(connection.messageDispatcher);
    EXPECT_EQ(
        m_capture.Count("MessageDispatcher.AddMessageHandler: replace message handler for messageClass ="),
        8u);
    EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 8u);
    // Had the second attaching added handlers instead of replacing them, this one join would be
    // recorded twice.
    connection.channel->Deliver(Joined(MakeMember(5, 5, 7), 7));
    EXPECT_EQ(events.size(), 1u);

    // Another dispatcher: the first loses every handler of the client's listeners.
    auto second = std::make_shared<core::message::DefaultParameterMessageDispatcher>();
    client->SetNotificationDispatcher(second);
    EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 0u);
    EXPECT_EQ(second->GetHandlerCount(), 8u);
    events.clear();
    connection.channel->Deliver(Joined(MakeMember(6, 6, 7), 7));
    EXPECT_TRUE(events.empty());
    // Given to the second dispatcher directly, since the channel still leads to the first, which
    // has no handlers left.
    second->Dispatch(connection.channel, Joined(MakeMember(6, 6, 7), 7));
    EXPECT_EQ(events.size(), 1u);

    client->ClearNotificationDispatcher();
    EXPECT_EQ(second->GetHandlerCount(), 0u);
    client->SetNotificationDispatcher(nullptr);
    EXPECT_EQ(second->GetHandlerCount(), 0u) << "a null dispatcher attaches nothing";
    // Attached again so that the client's destruction below has 8 handlers to remove; starting
    // from 0, that check would prove nothing.
    client->SetNotificationDispatcher(second);
    EXPECT_EQ(second->GetHandlerCount(), 8u);

    // A listener that outlives its client hears nothing more; the destroyed client removed its handlers.
    const std::shared_ptr<RoomNotificationListener> listener = client->GetNotificationListener();
    const std::shared_ptr<match::MatchRoomNotificationListener> kickListener =
        client->GetMatchRoomNotificationListener();
    client.reset();
    EXPECT_EQ(second->GetHandlerCount(), 0u);
    events.clear();
    // Called directly, with no dispatcher in between, so the listener itself has to cope with a
    // client that no longer exists.
    listener->OnRoomJoinNotification(connection.channel, Joined(MakeMember(7, 7, 7), 7));
    kickListener->OnMatchRoomKickNotification(connection.channel,
                                              std::make_shared<MatchRoomKickNotification>(RoomClass()));
    // Only the room listener is attached, so the kick finds no handler and Dispatch returns false.
    // The join returns true although no event follows: the result tells that a handler was found,
    // not that a client acted.
    listener->Attach(second);
    EXPECT_FALSE(
        second->Dispatch(connection.channel, std::make_shared<MatchRoomKickNotification>(RoomClass())));
    EXPECT_TRUE(second->Dispatch(connection.channel, Joined(MakeMember(7, 7, 7), 7)));
    EXPECT_TRUE(events.empty());
}

// Destroying an attached listener removes its handlers; two room listeners share the relay keys.
TEST_F(RoomNotificationTest, ListenersOnOneDispatcher)
{
    auto dispatcher = std::make_shared<core::message::DefaultParameterMessageDispatcher>();
    std::vector<std::string> other;
    auto second = std::make_shared<RecordingClient>(other);
    client->SetNotificationDispatcher(dispatcher);
    // The later registration takes the place of the earlier one under equal keys, so the count is
    // 8 and not 16. Once this second client detaches, the first one has no handler left there,
    // though it is still set to this dispatcher.
    second->SetNotificationDispatcher(dispatcher);
    EXPECT_EQ(dispatcher->GetHandlerCount(), 8u) << "same classes: every key shared";
    second->ClearNotificationDispatcher();
    EXPECT_EQ(dispatcher->GetHandlerCount(), 0u) << "detaching either removes the shared keys";
}

// A dispatcher of another kind is kept as the base keeps it, with a WARN, and no listener stays attached.
TEST_F(RoomNotificationTest, AnotherKindOfDispatcher)
{
    // Implements the base interface directly. Its AddMessageHandler takes one metaclass, which
    // leaves no place for the type parameter that the room listeners are keyed by.
    class Plain final : public core::message::MessageDispatcher
    {
    public:
        void AddMessageHandler(const net::object::MetaClass*, const core::message::MessageHandler&) override
        {
            ++adds;
        }
        void RemoveMessageHandler(const net::object::MetaClass*) override {}
        core::message::MessageHandler GetMessageHandler(const net::object::MetaClass*) const override
        {
            return {};
        }
        bool Dispatch(const std::shared_ptr<net::message::MessageChannel>&, const ObjectPtr&) override
        {
            return false;
        }
        int adds = 0;
    };
    auto plain = std::make_shared<Plain>();
    m_capture.Clear();
    client->SetNotificationDispatcher(plain);
    EXPECT_TRUE(m_capture.Contains("not a DefaultParameterMessageDispatcher"));
    EXPECT_EQ(client->GetNotificationDispatcher(), plain);
    EXPECT_EQ(plain->adds, 0);
    EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 0u)
        << "the listeners left the earlier dispatcher";
}

// An event handler may let go of the last reference to the client: it lives until the handling ends.
TEST_F(RoomNotificationTest, AHandlerMayDropTheClient)
{
    EnterRoom(7);
    // The owner-changed event comes before the rest of the set notification's handling.
    client->AddRoomOwnerChangedHandler([this](auto) { client.reset(); });
    // Owner 2 replaces owner 1, so the owner change is the first event. Its recorder runs, then
    // the handler above drops the client, and the two set events still follow.
    connection.channel->Deliver(SetTo(MakeRoom(7, 2)));
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(events,
              (Strings{"owner changed 7/1 2", "set after the client went", "RoomSet after the client went"}));
    EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 0u);
}

TEST_F(RoomNotificationTest, EventHandlersMayChangeTheirListWhileRaised)
{
    std::vector<std::string> order;
    // Declared ahead because the first handler captures it by reference, while its value comes
    // from the next registration.
    RoomClient::HandlerId second = 0;
    client->AddMatchRoomKickNotificationHandler(
        [&](auto)
        {
            order.push_back("first");
            client->RemoveMatchRoomKickNotificationHandler(second);
            client->AddMatchRoomKickNotificationHandler([&](auto) { order.push_back("added"); });
        });
    second = client->AddMatchRoomKickNotificationHandler([&](auto) { order.push_back("second"); });
    connection.channel->Deliver(std::make_shared<MatchRoomKickNotification>(RoomClass()));
    // A raise goes through the list as it stood at the start: "second" is still called after its
    // removal, and "added" has to wait.
    EXPECT_EQ(order, (Strings{"first", "second"}));
    order.clear();
    // The list now holds "first" and one "added". Another "added" joins during this raise and
    // would be heard in a third, and removing the missing id again does no harm.
    connection.channel->Deliver(std::make_shared<MatchRoomKickNotification>(RoomClass()));
    EXPECT_EQ(order, (Strings{"first", "added"}));
    // The fixture's own RoomSet handler is still registered, so the 0 is not the number of
    // handlers left.
    EXPECT_EQ(client->RemoveRoomSetHandler(999), 0u);
}

} // namespace
} // namespace nolva::client::room::test
