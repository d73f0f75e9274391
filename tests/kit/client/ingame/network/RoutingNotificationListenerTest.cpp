// The three routing listeners of a room-server connection: every notification reaches the listener of the
// room it names (through the connection's dispatcher), unknown rooms and replicas end in their DEBUG line,
// replica ids are remembered, replaced and forgotten as replicas come and go, objects of the wrong class
// count as missing, the replica table is capped, and listeners that unregister themselves, or replica
// clients that outlive the connection, are safe.
#include "client/ingame/network/RoutingMatchRoomNotificationListener.h"
#include "client/ingame/network/RoutingReplicaNotificationListener.h"
#include "client/ingame/network/RoutingRoomNotificationListener.h"

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/message/DeleteResponse.h"
#include "client/ingame/network/NetworkLog.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/ReplicaClient.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/model/Replica.h"
#include "support/FakeMessageChannel.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{
namespace
{

using core::message::DefaultParameterMessageDispatcher;
using match::room::model::CustomizableMatchRoom;
using match::room::model::CustomizableMatchRoomMember;
using net::message::MessageChannel;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;
using namespace room::message;
using namespace replica::message;
using Log = std::vector<std::string>;

// These class objects are handed both to the recording listeners and to the notifications built
// below, so sender and receiver agree on the model class in each test.
const MetaClass* RoomClass() { return MetaClassT<CustomizableMatchRoom>::GetInstance(); }
const MetaClass* MemberClass() { return MetaClassT<CustomizableMatchRoomMember>::GetInstance(); }
const MetaClass* ReplicaClass() { return MetaClassT<replica::model::Replica>::GetInstance(); }

// Each listener records "<name> <operation>"; `during` runs inside the call (after the record).
class RecordingRoom : public room::RoomNotificationListener
{
public:
    RecordingRoom(Log& log, std::string name)
        : RoomNotificationListener(RoomClass(), MemberClass()), m_log(log), m_name(std::move(name))
    {
    }
    // The overrides ignore their arguments: a test identifies the chosen listener by its name in
    // the log, so what matters is which object was called and for which operation.
    void OnRoomJoinNotification(std::shared_ptr<MessageChannel>,
                                std::shared_ptr<RoomJoinNotification>) override
    {
        Record("join");
    }
    void OnRoomLeaveNotification(std::shared_ptr<MessageChannel>,
                                 std::shared_ptr<RoomLeaveNotification>) override
    {
        Record("leave");
    }
    void OnRoomDeleteNotification(std::shared_ptr<MessageChannel>,
                                  std::shared_ptr<RoomDeleteNotification>) override
    {
        Record("delete");
    }
    void OnRoomSetNotification(std::shared_ptr<MessageChannel>, std::shared_ptr<RoomSetNotification>) override
    {
        Record("set");
    }
    void OnRoomSetMemberNotification(std::shared_ptr<MessageChannel>,
                                     std::shared_ptr<RoomSetMemberNotification>) override
    {
        Record("set member");
    }
    void OnRoomRelayNotification(std::shared_ptr<MessageChannel>,
                                 std::shared_ptr<RoomRelayNotification>) override
    {
        Record("relay");
    }
    void OnRoomDirectRelayNotification(std::shared_ptr<MessageChannel>,
                                       std::shared_ptr<RoomDirectRelayNotification>) override
    {
        Record("direct relay");
    }

    // Empty unless a test sets it, which is why Record checks it first: invoking an empty
    // std::function throws std::bad_function_call.
    std::function<void()> during;

private:
    // The hook runs before the line is appended, so the append reads m_name and m_log after the
    // hook may have unregistered this listener. If the caller kept no reference of its own during
    // the call, that read would touch a destroyed object.
    void Record(const char* what)
    {
        if (during)
        {
            // May drop the routing table's reference to this listener.
            std::function<void()> call = during;
            call();
        }
        m_log.push_back(m_name + " " + what);
    }
    // Held by reference and shared by the listeners of a test, so the order of entries shows the
    // order of calls across them. The log must outlive the last notification sent.
    Log& m_log;
    std::string m_name;
};

// A separate listener type because kicks travel through their own routing table. Giving it the
// same name as the room's other listeners makes a kick appear as, for example, "seven kick" in the
// common log.
class RecordingKick : public match::MatchRoomNotificationListener
{
public:
    RecordingKick(Log& log, std::string name)
        : MatchRoomNotificationListener(RoomClass()), m_log(log), m_name(std::move(name))
    {
    }
    void
    OnMatchRoomKickNotification(std::shared_ptr<MessageChannel>,
                                std::shared_ptr<match::room::message::MatchRoomKickNotification>) override
    {
        m_log.push_back(m_name + " kick");
    }

private:
    Log& m_log;
    std::string m_name;
};

// The records carry the word "replica" so that "one replica set" can't be mistaken for the room
// listener's "one set" in the same log.
class RecordingReplica : public replica::ReplicaNotificationListener
{
public:
    RecordingReplica(Log& log, std::string name)
        : ReplicaNotificationListener(ReplicaClass()), m_log(log), m_name(std::move(name))
    {
    }
    void OnReplicaCreateNotification(std::shared_ptr<MessageChannel>,
                                     std::shared_ptr<ReplicaCreateNotification>) override
    {
        m_log.push_back(m_name + " replica create");
    }
    void OnReplicaSetNotification(std::shared_ptr<MessageChannel>,
                                  std::shared_ptr<ReplicaSetNotification>) override
    {
        m_log.push_back(m_name + " replica set");
    }
    void OnReplicaDeleteNotification(std::shared_ptr<MessageChannel>,
                                     std::shared_ptr<ReplicaDeleteNotification>) override
    {
        m_log.push_back(m_name + " replica delete");
    }
    void OnReplicaChangeOwnerNotification(std::shared_ptr<MessageChannel>,
                                          std::shared_ptr<ReplicaChangeOwnerNotification>) override
    {
        m_log.push_back(m_name + " replica owner");
    }

private:
    Log& m_log;
    std::string m_name;
};

// A notification of class N whose id field (primary key, room id or replica id) is `id`.
template <class N, auto Field>
std::shared_ptr<Object> WithId(std::int64_t id)
{
    auto n = std::make_shared<N>(RoomClass());
    // Field is a pointer to member, which lets one template fill m_primaryKey for some
    // notifications and m_roomId for others. The get() is needed because std::shared_ptr has no
    // ->* operator.
    n.get()->*Field = id;
    return n;
}
// Each name is a pointer to one instantiation, so it can be called directly, as in Join(5), or
// stored as the factory of a table row.
const auto Join = WithId<RoomJoinNotification, &RoomJoinNotification::m_primaryKey>;
const auto Leave = WithId<RoomLeaveNotification, &RoomLeaveNotification::m_primaryKey>;
const auto Delete = WithId<RoomDeleteNotification, &RoomDeleteNotification::m_primaryKey>;
const auto Kick = WithId<match::room::message::MatchRoomKickNotification,
                         &match::room::message::MatchRoomKickNotification::m_roomId>;
// Takes a plain Object so that tests can also pass null or an object of another class, two inputs
// the routing has to drop.
std::shared_ptr<Object> Set(std::shared_ptr<Object> roomObject)
{
    auto n = std::make_shared<RoomSetNotification>(RoomClass());
    n->m_room = std::move(roomObject);
    return n;
}
std::shared_ptr<Object> SetRoom(std::int64_t room)
{
    auto model = std::make_shared<CustomizableMatchRoom>();
    model->m_primaryKey = room;
    return Set(model);
}
// The parameter is the base member type, so a member that is not a CustomizableMatchRoomMember can
// be passed in too.
std::shared_ptr<Object> SetMember(std::shared_ptr<room::model::RoomMember> member)
{
    auto n = std::make_shared<RoomSetMemberNotification>(MemberClass());
    n->m_member = std::move(member);
    return n;
}
std::shared_ptr<Object> SetMemberOf(std::int64_t room)
{
    auto member = std::make_shared<CustomizableMatchRoomMember>();
    // The room id sits on the member and not on the notification, so the routing has to look
    // inside the member to find its target.
    member->m_roomId = room;
    return SetMember(member);
}
std::shared_ptr<Object> Relay(std::int64_t room)
{
    auto n = std::make_shared<RoomRelayNotification>();
    n->m_roomId = room;
    return n;
}
std::shared_ptr<Object> DirectRelay(std::int64_t room)
{
    auto n = std::make_shared<RoomDirectRelayNotification>();
    n->m_roomId = room;
    return n;
}
// Of the replica notifications built here, this is the one that carries a room id, inside its
// replica. The others name just the replica, so the routing can place them only by remembering the
// pair seen in a create.
std::shared_ptr<Object> ReplicaCreate(std::int64_t replica, std::int64_t room)
{
    auto n = std::make_shared<ReplicaCreateNotification>(ReplicaClass());
    n->m_replica = std::make_shared<replica::model::Replica>();
    n->m_replica->m_primaryKey = replica;
    n->m_replica->m_roomId = room;
    return n;
}
// Builds a notification that knows its replica but no room; where it ends up depends on what the
// routing table recorded earlier.
template <class N>
std::shared_ptr<Object> AboutReplica(std::int64_t replica)
{
    auto n = std::make_shared<N>(ReplicaClass());
    n->m_replicaId = replica;
    return n;
}
const auto ReplicaSet = AboutReplica<ReplicaSetNotification>;
const auto ReplicaDelete = AboutReplica<ReplicaDeleteNotification>;
const auto ReplicaOwner = AboutReplica<ReplicaChangeOwnerNotification>;

// Dispatch sends a notification through the dispatcher to one of the three routing listeners,
// which looks up a recording listener by room id; that listener writes to log. Drops show up as
// text in capture instead, so most tests check both.
class RoutingTest : public testing::Test
{
protected:
    RoutingTest()
    {
        // The constructor runs anew for each test of the fixture, so the registration functions
        // are called repeatedly within one process and have to tolerate that.
        match::RegisterMatchClasses();
        replica::RegisterReplicaClasses();
        rooms.Attach(dispatcher);
        kicks.Attach(dispatcher);
        replicas->Attach(dispatcher);
    }

    // Registers the three recording listeners of one room context under the room id.
    void RegisterRoom(std::int64_t room, const std::string& name)
    {
        // The three tables are independent, so a room has to be entered in each of them.
        // Unregistering it from one leaves the other two routing to it.
        rooms.Register(room, std::make_shared<RecordingRoom>(log, name));
        kicks.Register(room, std::make_shared<RecordingKick>(log, name));
        replicas->Register(room, std::make_shared<RecordingReplica>(log, name));
    }

    // The result comes from the dispatcher. Tests expect true for dropped notifications as well: a
    // routing listener that finds no target has still handled the message.
    bool Dispatch(const std::shared_ptr<Object>& notification)
    {
        return dispatcher->Dispatch(channel, notification);
    }

    test::LogCapture capture;
    std::shared_ptr<core::test::FakeMessageChannel> channel =
        std::make_shared<core::test::FakeMessageChannel>();
    std::shared_ptr<DefaultParameterMessageDispatcher> dispatcher =
        std::make_shared<DefaultParameterMessageDispatcher>();
    RoutingRoomNotificationListener rooms;
    RoutingMatchRoomNotificationListener kicks;
    // Held by shared_ptr, unlike its two siblings, because subscribing to a replica client throws
    // std::bad_weak_ptr on an instance without a shared owner, and because one test destroys it
    // early.
    std::shared_ptr<RoutingReplicaNotificationListener> replicas =
        std::make_shared<RoutingReplicaNotificationListener>();
    Log log;
};

TEST_F(RoutingTest, EachNotificationReachesTheListenerOfItsRoomOrLogsItsUnknownRoom)
{
    RegisterRoom(7, "seven");
    RegisterRoom(8, "eight");
    const struct Case
    {
        const char* name;
        std::function<std::shared_ptr<Object>(std::int64_t)> make;
        const char* recorded;
        // Ends at the opening parenthesis; the test appends the id, giving for example "unknown
        // room id (-3)".
        const char* unknownText;
    } cases[] = {
        {"join by primary key", Join, "join", "Received RoomJoinNotification for unknown room id ("},
        {"leave by primary key", Leave, "leave", "Received RoomLeaveNotification for unknown room id ("},
        {"delete by primary key", Delete, "delete", "Received RoomDeleteNotification for unknown room id ("},
        {"set by the room's primary key", SetRoom, "set",
         "Received RoomSetNotification for unknown room id ("},
        {"set member by the member's room id", SetMemberOf, "set member",
         "Received RoomSetMemberNotification for unknown room id ("},
        {"relay by room id", Relay, "relay", "Received RoomRelayNotification for unknown room id ("},
        {"direct relay by room id", DirectRelay, "direct relay",
         "Received RoomDirectRelayNotification for unknown room id ("},
        {"kick by room id", Kick, "kick", "Received MatchRoomKickNotification for unknown room id ("},
        {"replica create by the replica's room id",
         [](std::int64_t room) { return ReplicaCreate(100 + room, room); }, "replica create",
         "Received ReplicaCreateNotification for unknown room id ("},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        capture.Clear();
        // Room 8 goes first although it was registered second, so routing that ignored the id and
        // used the first or the latest listener would produce the wrong order or names.
        ASSERT_TRUE(Dispatch(c.make(8)));
        ASSERT_TRUE(Dispatch(c.make(7)));
        EXPECT_EQ(log, (Log{std::string("eight ") + c.recorded, std::string("seven ") + c.recorded}));
        EXPECT_EQ(capture.Count("unknown room id"), 0u);

        // A negative id gets no special treatment: it is looked up like any other and printed with
        // its sign.
        ASSERT_TRUE(Dispatch(c.make(-3)));
        EXPECT_EQ(log.size(), 2u) << "nothing forwarded for an unregistered room";
        EXPECT_EQ(capture.Count(std::string(c.unknownText) + "-3)"), 1u);
    }
}

TEST_F(RoutingTest, RegisterReplacesAndUnregisterRemovesWhateverIsStored)
{
    // Both listeners write to the same log, so if the second registration were added beside the
    // first, the join would leave two entries instead of one.
    rooms.Register(5, std::make_shared<RecordingRoom>(log, "first"));
    rooms.Register(5, std::make_shared<RecordingRoom>(log, "second"));
    Dispatch(Join(5));
    EXPECT_EQ(log, (Log{"second join"}));

    rooms.Unregister(5);
    EXPECT_FALSE(rooms.IsRegistered(5));
    Dispatch(Join(5));
    // Still the single entry from before the unregistration, as the log is not cleared in between.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(capture.Count("Received RoomJoinNotification for unknown room id (5)"), 1u);

    rooms.Register(5, nullptr);
    EXPECT_FALSE(rooms.IsRegistered(5)) << "a null listener is no registration";
    // Removing an id that was never registered must do nothing; the check is simply that the call
    // returns normally.
    rooms.Unregister(99);
}

TEST_F(RoutingTest, ReplicaIdsFollowCreatesDeletesAndUnregistration)
{
    RegisterRoom(1, "one");
    // The steps form one sequence and can't be reordered: each relies on the replica table left by
    // those before it. Replica 50 is recorded with room 2 by the dropped create, so set and change
    // owner report room 2; the first delete erases the pair, and the second can report only the
    // replica id.
    const struct Step
    {
        const char* name;
        std::shared_ptr<Object> notification;
        Log forwarded;
        const char* line;
    } steps[] = {
        {"a create for a room without listener is dropped",
         ReplicaCreate(50, 2),
         {},
         "Received ReplicaCreateNotification for unknown room id (2)"},
        {"but its replica is recorded: set names the unknown room",
         ReplicaSet(50),
         {},
         "Received ReplicaSetNotification for unknown room id (2)"},
        {"change owner leaves the entry",
         ReplicaOwner(50),
         {},
         "Received ReplicaChangeOwnerNotification for unknown room id (2)"},
        {"delete without listener still erases",
         ReplicaDelete(50),
         {},
         "Received ReplicaDeleteNotification for unknown room id (2)"},
        {"a second delete finds no replica",
         ReplicaDelete(50),
         {},
         "Received ReplicaDeleteNotification for unknown replica ID (50)"},
        {"a create in a registered room", ReplicaCreate(60, 1), {"one replica create"}, nullptr},
        {"set reaches it", ReplicaSet(60), {"one replica set"}, nullptr},
        {"set again: set keeps the entry", ReplicaSet(60), {"one replica set"}, nullptr},
        {"change owner reaches it", ReplicaOwner(60), {"one replica owner"}, nullptr},
        {"delete reaches it", ReplicaDelete(60), {"one replica delete"}, nullptr},
        {"then it is forgotten",
         ReplicaSet(60),
         {},
         "Received ReplicaSetNotification for unknown replica ID (60)"},
        {"an unknown replica's change owner",
         ReplicaOwner(61),
         {},
         "Received ReplicaChangeOwnerNotification for unknown replica ID (61)"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        // Clears what was observed, not the routing state, which has to carry over to the next
        // step.
        log.clear();
        capture.Clear();
        ASSERT_TRUE(Dispatch(s.notification));
        EXPECT_EQ(log, s.forwarded);
        // A null line marks a step that must be forwarded without any complaint about an unknown
        // room or replica.
        if (s.line != nullptr)
        {
            EXPECT_EQ(capture.Count(s.line), 1u);
        }
        else
        {
            EXPECT_EQ(capture.Count("unknown"), 0u);
        }
    }

    // Unregistering a room forgets its replicas (and only those).
    Dispatch(ReplicaCreate(70, 1));
    Dispatch(ReplicaCreate(71, 1));
    // Room 3 has no listener, yet the pair is recorded, which makes replica 72 the control that
    // has to survive the unregistration of room 1.
    Dispatch(ReplicaCreate(72, 3));
    replicas->Unregister(1);
    EXPECT_EQ(replicas->FindReplicaRoom(70), nullptr);
    EXPECT_EQ(replicas->FindReplicaRoom(71), nullptr);
    // A fatal assertion, since the next line dereferences the pointer, which is null for an
    // unknown replica.
    ASSERT_NE(replicas->FindReplicaRoom(72), nullptr);
    EXPECT_EQ(*replicas->FindReplicaRoom(72), 3);
    capture.Clear();
    // One notification of each kind that depends on the remembered pair. All three must fail at
    // the replica lookup, not at the room lookup, which would log a different text.
    for (const auto& n : {ReplicaSet(70), ReplicaDelete(71), ReplicaOwner(70)})
    {
        Dispatch(n);
    }
    EXPECT_EQ(capture.Count("for unknown replica ID ("), 3u);

    // A create for a replica already known moves it to the new room.
    Dispatch(ReplicaCreate(72, 4));
    EXPECT_EQ(*replicas->FindReplicaRoom(72), 4);
}

TEST_F(RoutingTest, ObjectsMissingOrOfTheWrongClassAreDroppedWithOneLine)
{
    RegisterRoom(1, "one");
    auto member = std::make_shared<CustomizableMatchRoomMember>();
    // Points at a registered room, so when this member is passed as a room object, its class is
    // the reason for the drop and not an unknown id.
    member->m_roomId = 1;
    auto noReplica = std::make_shared<ReplicaCreateNotification>(ReplicaClass());
    const struct Case
    {
        const char* name;
        std::shared_ptr<Object> notification;
        const char* line;
    } cases[] = {
        {"set without room", Set(nullptr), "Received RoomSetNotification with null room object"},
        {"set whose room is a member object", Set(member),
         "Received RoomSetNotification with null room object"},
        {"set member without member", SetMember(nullptr),
         "Received RoomSetMemberNotification with null member object"},
        {"set member whose member is a plain match-room member",
         SetMember(std::make_shared<match::room::model::MatchRoomMember>()),
         "Received RoomSetMemberNotification with null member object"},
        {"create without replica", noReplica, "Received ReplicaCreateNotification with null replica object"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        capture.Clear();
        ASSERT_TRUE(Dispatch(c.notification));
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(capture.Count(c.line), 1u);
        // Guards against a second line for the same drop, such as a null-object message followed
        // by one about an unknown room.
        EXPECT_EQ(capture.Count("Received"), 1u);
    }
    // A create without a replica must not leave an entry behind under some default id.
    EXPECT_EQ(replicas->GetReplicaRoomIdCount(), 0u);

    // The rest carries on.
    Dispatch(SetRoom(1));
    EXPECT_EQ(log, (Log{"one set"}));
}

TEST_F(RoutingTest, AboveDebugUnroutedNotificationsLeaveNoTrace)
{
    capture.Clear();
    NetworkLogger()->SetLevel(net::logging::kInfo);
    // Covers the different reasons for a drop: unknown room, null object and unknown replica.
    // ReplicaSet(9) comes before the create that records replica 9, so it takes the
    // unknown-replica path.
    for (const auto& n : {Join(3), SetRoom(3), Set(nullptr), Kick(3), ReplicaSet(9), ReplicaCreate(9, 3)})
    {
        Dispatch(n);
    }
    // The level belongs to the logger and not to the fixture, so it is put back before the checks;
    // otherwise later tests that count DEBUG lines would find none.
    NetworkLogger()->SetLevel(net::logging::kTrace);
    EXPECT_EQ(capture.Count("Received"), 0u);
    EXPECT_TRUE(log.empty());
}

TEST(RoutingReplicaCapTest, PastTheCapCreatesForRoomsWithoutListenerGoUnrecorded)
{
    replica::RegisterReplicaClasses();
    Log log;
    auto channel = std::make_shared<core::test::FakeMessageChannel>();
    // The argument is the cap. A stack object is enough here because the test calls the listener
    // directly and never subscribes it to a client.
    RoutingReplicaNotificationListener routing(3);
    routing.Register(1, std::make_shared<RecordingReplica>(log, "one"));
    auto create = [&](std::int64_t replica, std::int64_t room)
    {
        // The helper returns an Object pointer, so it has to be cast back; the static cast is
        // valid because ReplicaCreate builds exactly this type.
        routing.OnReplicaCreateNotification(
            channel, std::static_pointer_cast<ReplicaCreateNotification>(ReplicaCreate(replica, room)));
    };
    create(10, 2);
    create(11, 2);
    create(12, 2);
    EXPECT_EQ(routing.GetReplicaRoomIdCount(), 3u) << "up to the cap every create is recorded";
    create(13, 2);
    EXPECT_EQ(routing.FindReplicaRoom(13), nullptr) << "past it, not for a room without listener";
    // Room 5 has no listener either, so the already recorded replica 12 is what lets this through
    // a full table: replacing a pair adds no entry.
    create(12, 5);
    ASSERT_NE(routing.FindReplicaRoom(12), nullptr);
    EXPECT_EQ(*routing.FindReplicaRoom(12), 5) << "a known replica is still replaced";
    // Two exceptions follow with the table already at its cap of 3: replica 14 is kept for its
    // registered room 1, and replica 15, reported through OnReplicaCreated, is kept although room
    // 2 has no listener.
    create(14, 1);
    EXPECT_NE(routing.FindReplicaRoom(14), nullptr) << "a registered room's replica is always kept";
    routing.OnReplicaCreated(15, 2);
    EXPECT_NE(routing.FindReplicaRoom(15), nullptr) << "an own create is always kept";
    // Just replica 14 belonged to a registered room. The own create of replica 15 updates the
    // table without being forwarded as a notification.
    EXPECT_EQ(log, (Log{"one replica create"}));
}

TEST_F(RoutingTest, AListenerThatUnregistersItsRoomWhileCalledStaysAliveUntilItReturns)
{
    auto listener = std::make_shared<RecordingRoom>(log, "self");
    // The lambda captures the fixture, not the listener; a captured shared_ptr would keep the
    // listener alive by itself and the test would prove nothing.
    listener->during = [this] { rooms.Unregister(4); };
    rooms.Register(4, listener);
    listener.reset(); // the routing table holds the only reference
    Dispatch(Join(4));
    // The entry is appended after the hook has removed the registration, so its presence shows
    // that the listener's members were still usable at that point.
    EXPECT_EQ(log, (Log{"self join"}));
    EXPECT_FALSE(rooms.IsRegistered(4));
}

TEST_F(RoutingTest, ReplicaClientEventsReachTheRoutingOnlyWhileItExists)
{
    auto client = replica::DefaultReplicaClient::Make();
    replicas->SubscribeReplicaCreated(client);
    replicas->SubscribeReplicaDeleted(client);

    // Feeds a response straight into the client's handler, with no server or channel involved, so
    // the client raises its created event and the subscribed routing records replica and room.
    auto raiseCreated = [&](std::int64_t replica, std::int64_t room)
    {
        auto response = std::make_shared<ReplicaCreateResponse>(ReplicaClass());
        auto model = std::make_shared<replica::model::Replica>();
        model->m_primaryKey = replica;
        model->m_roomId = room;
        response->m_model = model;
        client->OnReplicaCreateResponse({nullptr, nullptr, response});
    };
    // The response carries no room id; erasing by replica id is enough.
    auto raiseDeleted = [&](std::int64_t replica)
    {
        auto response = std::make_shared<core::message::DeleteResponse>();
        response->m_primaryKey = replica;
        client->OnDeleteResponse({nullptr, nullptr, response});
    };

    raiseCreated(30, 6);
    ASSERT_NE(replicas->FindReplicaRoom(30), nullptr);
    EXPECT_EQ(*replicas->FindReplicaRoom(30), 6);
    raiseDeleted(30);
    EXPECT_EQ(replicas->FindReplicaRoom(30), nullptr);

    // The connection (and with it the routing) goes first; the handlers stay on the client.
    replicas.reset();
    raiseCreated(31, 6);
    raiseDeleted(31);
    SUCCEED() << "no use of the destroyed routing listener (ASan)";

    // Has no shared owner, so subscribing throws instead of leaving a handler on the client that
    // could not tell when its target is gone.
    RoutingReplicaNotificationListener unowned;
    EXPECT_THROW(unowned.SubscribeReplicaCreated(client), std::bad_weak_ptr);
}

} // namespace
} // namespace nolva::client::ingame::network
