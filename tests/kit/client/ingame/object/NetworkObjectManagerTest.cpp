// The network object manager on an in-memory connection: the requests it builds, copies made from create
// notifications, sets, deletes and changes of owner, the due and changed rule on a manual clock, deferred
// instantiation, Clear, the rights of CanInstantiate, and the mended faults (repeated creates from the
// server or the engine, a create answer without a replica, nulls in maps, engine code changing the objects
// during the manager's walks).
#include "client/ingame/object/NetworkObjectManager.h"

#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DeleteMessage.h"
#include "support/NetworkObjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace nolva::client::ingame::object
{
namespace
{

using core::message::DeleteMessage;
using replica::message::ReplicaCreateMessage;
using replica::message::ReplicaSetMessage;
using sync::PropertyMap;
using test::Int;
using test::IntOf;
using test::Key;
using test::ManagerFixture;
using test::TestNetworkObject;

const net::object::MetaClass* ReplicaClass()
{
    return net::object::MetaClassT<replica::model::Replica>::GetInstance();
}

// Keeps the iteration order of the map, so the comparisons below check the order of the keys as
// well as their presence.
std::vector<std::int32_t> Keys(const PropertyMap& map)
{
    std::vector<std::int32_t> keys;
    for (const auto& entry : map)
    {
        keys.push_back(entry.first);
    }
    return keys;
}

// The assertion guards the access to element 0, but it returns only from this helper: the calling
// test goes on after a failure.
template <class M>
void ExpectReplicaParameter(const M& message)
{
    ASSERT_EQ(message.m_parameterClasses.size(), 1u);
    EXPECT_EQ(message.m_parameterClasses[0], ReplicaClass());
}

// Follows one object from request to registration. OnInit and ownership come with the request,
// while the id, the shared replica and OnSyncBegin come only with the answer; in between the
// object counts as pending.
TEST(NetworkObjectManagerTest, CreateSendsOneRequestWithTheReservedKeysAndRegistersOnTheAnswer)
{
    ManagerFixture f;
    auto owned = std::make_shared<TestNetworkObject>(5, f.log);
    owned->cullable = true;
    owned->connectionClosed = 2;
    auto group = std::make_shared<sync::ManualSyncGroup>();
    group->AddProperty(std::make_shared<test::TestSyncProperty>("hp", Int(3)));
    owned->AddSyncGroup(group);
    // Set to false first, so that the ownership seen after the call must have been granted by
    // CreateNetworkObject.
    owned->SetIsOwner(false);
    const std::size_t before = f.SentCount();

    f.manager->CreateNetworkObject(owned);
    EXPECT_EQ(f.log, (std::vector<std::string>{"o OnInit"}));
    ASSERT_EQ(f.SentCount(), before + 1);
    const auto request = f.LastSent<ReplicaCreateMessage>();
    ASSERT_NE(request, nullptr);
    ExpectReplicaParameter(*request);
    EXPECT_EQ(request->m_roomId, 7);
    EXPECT_EQ(request->m_objectType, 5);
    // Ascending keys; the name's id of "hp" is negative.
    EXPECT_EQ(Keys(request->m_properties), (std::vector<std::int32_t>{Key("hp"), 0, 21, 22}));
    EXPECT_EQ(IntOf(request->m_properties.at(0)), 6);
    EXPECT_EQ(f.manager->GetPendingCount(), 1u);
    EXPECT_TRUE(owned->IsOwner());
    // Collecting the properties for the create request counts as a sync and uses up the group's
    // mark, so the same values are not due again at once.
    EXPECT_FALSE(group->m_dirty);

    f.AnswerCreate(40);
    EXPECT_EQ(f.log, (std::vector<std::string>{"o OnInit", "o OnSyncBegin"}));
    EXPECT_EQ(f.manager->GetPendingCount(), 0u);
    EXPECT_EQ(f.manager->FindByInstanceId(40), owned);
    EXPECT_EQ(owned->GetInstanceId(), 40);
    // The object shares the replica the replica client stores.
    EXPECT_EQ(owned->GetReplica(), f.replicaClient->GetReplicaData()->Find(40));
}

// Reserved values only fill keys that no group has written. The group's 77 and 78 stay under keys
// 0 and 21, while key 22, which no group uses, is still added.
TEST(NetworkObjectManagerTest, GroupKeysUnderReservedKeysWinOnCreate)
{
    ManagerFixture f;
    auto owned = std::make_shared<TestNetworkObject>(5, f.log);
    auto group = std::make_shared<sync::ManualSyncGroup>();
    // No own id and an empty name: key 0.
    group->AddProperty(std::make_shared<test::TestSyncProperty>("", Int(77), 0));
    group->AddProperty(std::make_shared<test::TestSyncProperty>("c", Int(78), 21));
    owned->AddSyncGroup(group);
    f.manager->CreateNetworkObject(owned);
    const auto request = f.LastSent<ReplicaCreateMessage>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(IntOf(request->m_properties.at(0)), 77);
    EXPECT_EQ(IntOf(request->m_properties.at(21)), 78);
    EXPECT_EQ(request->m_properties.count(22), 1u);
}

// Outside a room the call ends before it touches the object: nothing is sent, the object is not
// initialised and no line about a create is logged.
TEST(NetworkObjectManagerTest, NothingOutsideARoomOrWithoutClients)
{
    ManagerFixture f;
    f.room.client->GetMatchRoomData()->SetMatchRoom(nullptr);
    auto owned = std::make_shared<TestNetworkObject>(5, f.log);
    const std::size_t before = f.SentCount();
    f.manager->CreateNetworkObject(owned);
    EXPECT_EQ(f.SentCount(), before);
    EXPECT_FALSE(owned->IsInitialized());
    EXPECT_FALSE(f.logs.Contains("create"));

    // A manager whose clients are gone does nothing at all.
    auto orphan = std::make_shared<NetworkObjectManager>(nullptr, nullptr, false);
    // The same object can serve again because the first attempt left it uninitialised.
    orphan->CreateNetworkObject(owned);
    EXPECT_FALSE(orphan->CanInstantiate(8));
    EXPECT_EQ(f.SentCount(), before);
}

// One object must never get two replicas. The second call is refused both while the first request
// is unanswered and after the object is registered, each time with a log line and no message.
TEST(NetworkObjectManagerTest, RepeatedCreateOfOneObjectIsIgnored)
{
    ManagerFixture f;
    auto owned = std::make_shared<TestNetworkObject>(5, f.log);
    const std::size_t before = f.SentCount();
    f.manager->CreateNetworkObject(owned);
    f.manager->CreateNetworkObject(owned);
    EXPECT_EQ(f.SentCount(), before + 1) << "pending: one request";
    EXPECT_EQ(f.logs.Count("is already pending or registered (create)"), 1u);
    f.AnswerCreate(40);
    f.manager->CreateNetworkObject(owned);
    EXPECT_EQ(f.SentCount(), before + 1) << "registered: no second replica";
    EXPECT_EQ(f.logs.Count("is already pending or registered (create)"), 2u);

    // A new manager (a new room) may create it again.
    auto next = std::make_shared<NetworkObjectManager>(f.room.client, f.replicaClient, false);
    // The object is still registered with the first manager, yet the second one sends a request:
    // each manager checks its own records, not a mark on the object.
    next->CreateNetworkObject(owned);
    EXPECT_EQ(f.SentCount(), before + 2);
}

// An error answer and an answer without a replica end alike: a log line, no registration and no
// replica. The object keeps its ownership and its initialised state and stays counted as pending
// until Clear.
TEST(NetworkObjectManagerTest, FailedCreatesStayPending)
{
    struct Case
    {
        const char* name;
        std::function<void(ManagerFixture&)> answer;
        const char* line;
    };
    const Case cases[] = {
        {"failure answer",
         [](ManagerFixture& f)
         {
             auto failure = std::make_shared<core::message::DefaultFailureMessage>();
             failure->SetErrorCode(6001);
             f.room.Answer(failure);
         },
         "Failed to create network object. Error = ReplicaErrorCode::NotRoomMember"},
        {"answer without a replica",
         [](ManagerFixture& f)
         { f.room.Answer(std::make_shared<replica::message::ReplicaCreateResponse>(ReplicaClass())); },
         "Failed to create network object. Error = StandardErrorCode::IncorrectMessageType"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManagerFixture f;
        auto owned = std::make_shared<TestNetworkObject>(5, f.log);
        f.manager->CreateNetworkObject(owned);
        c.answer(f);
        EXPECT_TRUE(f.logs.Contains(c.line));
        EXPECT_EQ(f.manager->GetPendingCount(), 1u);
        EXPECT_TRUE(f.manager->GetNetworkObjects().empty());
        // The local side is not rolled back; only the replica is lacking.
        EXPECT_TRUE(owned->IsOwner() && owned->IsInitialized());
        EXPECT_EQ(owned->GetReplica(), nullptr);
        // Clear with the initial settings drops it without deleting it.
        const std::size_t sent = f.SentCount();
        f.manager->Clear();
        EXPECT_EQ(f.manager->GetPendingCount(), 0u);
        EXPECT_TRUE(owned->IsInitialized());
        EXPECT_EQ(f.SentCount(), sent);
    }
}

// While the request is under way there is no replica id to delete. The deletion is therefore made
// good when the answer brings id 41: the manager sends the delete for it and registers nothing.
TEST(NetworkObjectManagerTest, ObjectDeletedBeforeItsAnswerDeletesTheNewReplica)
{
    ManagerFixture f;
    auto owned = std::make_shared<TestNetworkObject>(5, f.log, false);
    f.manager->CreateNetworkObject(owned);
    owned->RaiseDeleted(true);
    f.AnswerCreate(41);
    const auto request = f.LastSent<DeleteMessage>();
    ASSERT_NE(request, nullptr);
    ExpectReplicaParameter(*request);
    EXPECT_EQ(request->m_primaryKey, 41);
    EXPECT_EQ(f.manager->FindByInstanceId(41), nullptr);
    EXPECT_EQ(f.manager->GetPendingCount(), 0u);
}

// The manager can go while a create is unanswered, because the request does not keep it alive. The
// late answer is only logged, and the object never receives the replica that was made for it.
TEST(NetworkObjectManagerTest, AnswerAfterTheManagerIsGoneIsLogged)
{
    ManagerFixture f;
    auto owned = std::make_shared<TestNetworkObject>(5, f.log);
    f.manager->CreateNetworkObject(owned);
    f.manager.reset();
    f.AnswerCreate(42);
    EXPECT_TRUE(f.logs.Contains("Successfully created network object, but NetworkObjectManager was deleted"));
    EXPECT_EQ(owned->GetReplica(), nullptr);
    // Its handlers went with it.
    f.NotifyCreate(43);
    EXPECT_TRUE(f.spawner->made.empty());
}

// A copy goes through CreateInstance, OnInit and OnSyncBegin within the one notification and
// already holds the value sent with it. The null under another key must not keep "hp" from being
// applied.
TEST(NetworkObjectManagerTest, CreateNotificationSpawnsOneCopyWithItsProperties)
{
    ManagerFixture f;
    f.NotifyCreate(50, 5, 1, {{Key("hp"), Int(9)}, {Key("other"), nullptr}});
    ASSERT_EQ(f.spawner->made.size(), 1u);
    const auto copy = f.spawner->made[0];
    EXPECT_EQ(f.log, (std::vector<std::string>{"CreateInstance", "copy0 OnInit", "copy0 OnSyncBegin"}));
    // In these notifications member 1 is somebody else and member 2 is the local user, as the
    // changes of owner further down show.
    EXPECT_FALSE(copy->IsOwner());
    EXPECT_EQ(IntOf(test::PropertyOf(*copy).value), 9);
    EXPECT_EQ(f.manager->FindByInstanceId(50), copy);

    // A repeated create for the same id: dropped before any spawner call.
    f.log.clear();
    f.NotifyCreate(50, 5, 1, {{Key("hp"), Int(1)}});
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.spawner->made.size(), 1u);
    EXPECT_TRUE(f.logs.Contains("Network object with id 50 already exists (create)"));
    // The repeated create brings the value 1, but the copy keeps 9: neither the copy nor its
    // properties are touched.
    EXPECT_EQ(IntOf(test::PropertyOf(*copy).value), 9);
}

// After a repeated create the client's stored replica is still the copy's own, so the sets merge where the
// copy compares: once handed over, a value back at its first is a change and is sent.
TEST(NetworkObjectManagerTest, ARepeatedCreateLeavesTheCopyOnTheStoredReplica)
{
    ManagerFixture f;
    f.NotifyCreate(60, 5, 1, {{Key("hp"), Int(1)}});
    ASSERT_EQ(f.spawner->made.size(), 1u);
    const auto copy = f.spawner->made[0];
    f.NotifyCreate(60, 5, 1, {{Key("hp"), Int(1)}});
    EXPECT_EQ(f.replicaClient->GetReplicaData()->Find(60), copy->GetReplica());
    // The set merges 2 into the stored replica. If the repeated create had put another replica in
    // its place, the copy would go on comparing with its first value, 1.
    f.NotifySet(60, {{Key("hp"), Int(2)}});
    f.NotifyChangeOwner(60, 2);
    ASSERT_TRUE(copy->IsOwner());
    const std::size_t before = f.SentCount();
    // The value returns to 1 while the shared replica holds 2, so a difference must be found and
    // sent.
    const_cast<test::TestSyncProperty&>(test::PropertyOf(*copy)).value = Int(1);
    // The first group of the spawned copy is a manual one; without the mark its properties would
    // not be collected and the change would stay unsent.
    static_cast<sync::ManualSyncGroup&>(*copy->GetSyncGroups()[0]).m_dirty = true;
    f.manager->SyncOwnedObjects();
    ASSERT_EQ(f.SentCount(), before + 1);
    const auto set = f.LastSent<ReplicaSetMessage>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(IntOf(set->m_properties.at(Key("hp"))), 1);
}

// Each piece of bad input is followed by a good set for object 1, which must still arrive. This
// shows that the handlers survive the input and that nothing is registered or spawned because of
// it.
TEST(NetworkObjectManagerTest, BadInputLeavesAControlObjectInStep)
{
    ManagerFixture f;
    f.NotifyCreate(1);
    const auto control = f.spawner->made[0];
    struct Case
    {
        const char* name;
        std::function<void()> inject;
        // Null where the row does not check the log.
        const char* line;
    };
    const Case cases[] = {
        {"a repeated create", [&] { f.NotifyCreate(1); }, "Network object with id 1 already exists (create)"},
        {"a create of an unknown kind", [&] { f.NotifyCreate(2, 77); }, "Type not found for object type 77"},
        {"a map with a null value",
         [&] {
             f.NotifySet(1, {{Key("hp"), nullptr}});
         },
         nullptr},
        {"a set for an unknown id",
         [&] {
             f.NotifySet(3, {{Key("hp"), Int(1)}});
         },
         "with id 3 not found"},
        {"a delete for an unknown id", [&] { f.NotifyDelete(4); }, "with id 4 not found (delete)"},
        {"an owner change for an unknown id", [&] { f.NotifyChangeOwner(5, 2); }, nullptr},
    };
    int value = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this a line logged by an earlier row could satisfy the check of the current one.
        f.logs.Clear();
        c.inject();
        if (c.line != nullptr)
        {
            EXPECT_TRUE(f.logs.Contains(c.line));
        }
        // The number grows with every row, so a value left over from the row before cannot pass
        // for a set that arrived.
        f.NotifySet(1, {{Key("hp"), Int(++value)}});
        EXPECT_EQ(IntOf(test::PropertyOf(*control).value), value);
        EXPECT_EQ(f.spawner->made.size(), 1u);
    }
}

// The limit counts owned objects and copies together: owned 1 and copy 2 fill a limit of 2, so the
// create for id 3 is dropped before a copy is made.
TEST(NetworkObjectManagerTest, CopiesStopAtTheLimit)
{
    ManagerFixture f;
    EXPECT_EQ(f.manager->GetSettings().m_maxNetworkObjects, 10000u);
    NetworkObjectManagerSettings settings;
    settings.m_maxNetworkObjects = 2;
    f.manager->SetSettings(settings);
    const auto owned = f.MakeOwned(1);
    f.NotifyCreate(2);
    f.NotifyCreate(3);
    EXPECT_EQ(f.spawner->made.size(), 1u);
    EXPECT_EQ(f.manager->GetNetworkObjects().size(), 2u);
    EXPECT_TRUE(f.logs.Contains("Network object limit of 2 reached, id 3 dropped (create)"));
    // Room again once one leaves.
    f.NotifyDelete(2);
    // The create is announced again here; the slot freed by id 2 lets it through this time.
    f.NotifyCreate(3);
    EXPECT_EQ(f.manager->FindByInstanceId(3), f.spawner->made.back());
}

// A type without a spawner and a spawner that returns nothing both end in a log line, with no
// object registered under the id.
TEST(NetworkObjectManagerTest, CreateNotificationsThatCannotSpawn)
{
    ManagerFixture f;
    f.NotifyCreate(51, 6);
    EXPECT_TRUE(f.logs.Contains("Type not found for object type 6"));
    f.spawner->fail = true;
    f.NotifyCreate(52, 5);
    EXPECT_TRUE(f.logs.Contains("CreateInstance failed for type 5"));
    EXPECT_TRUE(f.manager->GetNetworkObjects().empty());

    // The first spawner of a type stays.
    auto second = std::make_shared<test::TestSpawner>(5, f.log);
    // Registering a second spawner for a type has no effect, so copies of type 5 keep coming from
    // the first.
    f.manager->RegisterSpawner(5, second);
    EXPECT_EQ(f.manager->FindSpawner(5), f.spawner);
    EXPECT_EQ(f.manager->FindSpawner(6), nullptr);
}

// Sets are matched by id and then handed to the properties. They apply to owned objects too, so a
// value from the server overwrites the local one.
TEST(NetworkObjectManagerTest, SetNotificationsReachTheAcceptingGroups)
{
    ManagerFixture f;
    f.NotifyCreate(60);
    const auto copy = f.spawner->made[0];
    f.NotifySet(60, {{Key("hp"), Int(4)}});
    EXPECT_EQ(IntOf(test::PropertyOf(*copy).value), 4);
    // A nil from the wire reaches no property.
    const int sets = test::PropertyOf(*copy).sets;
    f.NotifySet(60, {{Key("hp"), nullptr}});
    EXPECT_EQ(test::PropertyOf(*copy).sets, sets);
    EXPECT_EQ(IntOf(test::PropertyOf(*copy).value), 4);

    // An owned object is treated like a copy.
    const auto owned = f.MakeOwned(61);
    f.NotifySet(61, {{Key("hp"), Int(8)}});
    EXPECT_EQ(IntOf(test::PropertyOf(*owned).value), 8);

    // The server's culled state reaches the copy.
    f.log.clear();
    // Key 23 carries a state instead of a property: a value of 1 raises OnCulled and 0 raises
    // OnCullingEnd.
    f.NotifySet(60, {{23, Int(1)}});
    f.NotifySet(60, {{23, Int(0)}});
    EXPECT_EQ(f.log, (std::vector<std::string>{"copy0 OnCulled", "copy0 OnCullingEnd"}));

    f.NotifySet(99, {{Key("hp"), Int(1)}});
    EXPECT_TRUE(f.logs.Contains("Network object with id 99 not found (set properties)"));
}

// The direction decides whether a message goes out. A deletion announced by the server ends the
// copy silently, while an owned object destroyed locally must tell the server by sending a delete
// for its replica.
TEST(NetworkObjectManagerTest, DeletesBothWays)
{
    ManagerFixture f;
    f.NotifyCreate(70);
    const auto copy = f.spawner->made[0];
    const std::size_t sent = f.SentCount();
    f.NotifyDelete(70);
    EXPECT_FALSE(copy->IsInitialized());
    // A deleted copy loses its id as well as its registration; -1 stands for having no replica.
    EXPECT_EQ(copy->GetInstanceId(), -1);
    EXPECT_EQ(f.manager->FindByInstanceId(70), nullptr);
    EXPECT_EQ(f.SentCount(), sent) << "a copy's deletion sends nothing";

    // Destroy events switched off: the copy stays.
    f.NotifyCreate(71);
    const auto kept = f.spawner->made[1];
    // An object that refuses destroy events survives the notification and stays registered under
    // its id, although the server has deleted the replica.
    kept->destroyEvents = false;
    f.NotifyDelete(71);
    EXPECT_TRUE(kept->IsInitialized());
    EXPECT_EQ(f.manager->FindByInstanceId(71), kept);

    // An owned object deleted here deletes its replica.
    const auto owned = f.MakeOwned(72);
    owned->EndPlay(true);
    const auto request = f.LastSent<DeleteMessage>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->m_primaryKey, 72);
    EXPECT_EQ(f.manager->FindByInstanceId(72), nullptr);
    EXPECT_EQ(owned->GetReplica(), nullptr);

    f.NotifyDelete(98);
    EXPECT_TRUE(f.logs.Contains("Network object with id 98 not found (delete)"));
}

// Leaving the room, or its deletion, raises the replica client's own delete notices for every replica of
// the room: they must end the copies as the server's would, but an owned object was not deleted by anyone
// and stays through Clear. A delete notification from the server still ends an owned object.
TEST(NetworkObjectManagerTest, LeavingTheRoomEndsCopiesButNotOwnedObjects)
{
    // The first two ends come from answers to the client's own requests, the third from a
    // notification. The manager has to tell them apart, since an owned object reacts only to the
    // last.
    enum class End
    {
        Leave,
        RoomDeleted,
        ServerDelete
    };
    struct Case
    {
        const char* name;
        bool owned;
        bool destroyEvents;
        End end;
        // The state before Clear. It is true when destroy events are on and either the object is a
        // copy or the server itself deleted the replica.
        bool ended;
    };
    const Case cases[] = {
        {"owned, destroy events, leave", true, true, End::Leave, false},
        {"owned, destroy events, room deleted", true, true, End::RoomDeleted, false},
        {"owned, destroy events, server delete", true, true, End::ServerDelete, true},
        {"owned, no destroy events, leave", true, false, End::Leave, false},
        {"owned, no destroy events, room deleted", true, false, End::RoomDeleted, false},
        {"owned, no destroy events, server delete", true, false, End::ServerDelete, false},
        {"copy, destroy events, leave", false, true, End::Leave, true},
        {"copy, destroy events, room deleted", false, true, End::RoomDeleted, true},
        {"copy, destroy events, server delete", false, true, End::ServerDelete, true},
        {"copy, no destroy events, leave", false, false, End::Leave, false},
        {"copy, no destroy events, room deleted", false, false, End::RoomDeleted, false},
        {"copy, no destroy events, server delete", false, false, End::ServerDelete, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManagerFixture f;
        std::shared_ptr<TestNetworkObject> object;
        if (c.owned)
        {
            object = f.MakeOwned(60);
        }
        else
        {
            f.NotifyCreate(60);
            object = f.spawner->made.at(0);
        }
        object->destroyEvents = c.destroyEvents;
        // Held for the comparison below, because the replica client will have forgotten it by
        // then.
        const auto replica = object->GetReplica();
        ASSERT_NE(replica, nullptr);
        // A generic lambda, as the two ends are answered by different response classes; 7 is the
        // id of the fixture's room.
        const auto answerForRoom7 = [&f](auto answer)
        {
            answer->m_primaryKey = 7;
            f.room.Answer(answer);
        };
        switch (c.end)
        {
        case End::Leave:
            f.room.client->LeaveRoom(nullptr, nullptr, nullptr);
            answerForRoom7(std::make_shared<room::message::RoomLeaveResponse>(room::test::RoomClass()));
            break;
        case End::RoomDeleted:
            f.room.client->DeleteRoom(nullptr, nullptr, nullptr);
            answerForRoom7(std::make_shared<core::message::DeleteResponse>(room::test::RoomClass()));
            break;
        case End::ServerDelete: f.NotifyDelete(60); break;
        }
        // The client's stored replica is gone in every row, even where the object stays; the two
        // are separate matters.
        ASSERT_EQ(f.replicaClient->GetReplicaData()->Find(60), nullptr) << "the replica client forgets it";
        EXPECT_EQ(object->IsInitialized(), !c.ended);
        EXPECT_EQ(f.manager->FindByInstanceId(60), c.ended ? nullptr : object);
        if (c.owned && c.end != End::ServerDelete)
        {
            EXPECT_EQ(object->GetReplica(), replica);
            const auto sent = f.LastSent<DeleteMessage>();
            // No delete at all, or one for another id, are both fine: leaving must not make the
            // client delete a replica that it still owns.
            EXPECT_TRUE(sent == nullptr || sent->m_primaryKey != 60)
                << "no delete of the own replica is sent";
        }

        // The room context's end of the room: its policy keeps owned objects and ends every copy.
        f.manager->Clear();
        // Clear ends copies even when they refuse destroy events. A copy without them outlives the
        // leave but not this call, while an owned object remains initialised and is merely
        // unregistered.
        EXPECT_EQ(object->IsInitialized(), c.owned && !c.ended);
        EXPECT_TRUE(f.manager->GetNetworkObjects().empty());
    }
}

// The event is raised only when ownership passes to the local user: naming member 1 leaves the
// copy as it is, naming member 2 makes it owned and logs exactly one event.
TEST(NetworkObjectManagerTest, ChangeOfOwner)
{
    ManagerFixture f;
    f.NotifyCreate(80);
    const auto copy = f.spawner->made[0];
    f.log.clear();
    f.NotifyChangeOwner(80, 1);
    EXPECT_FALSE(copy->IsOwner());
    f.NotifyChangeOwner(80, 2);
    EXPECT_TRUE(copy->IsOwner());
    EXPECT_EQ(f.log, (std::vector<std::string>{"copy0 OnOwnershipReceived"}));

    // Kept as the server hands over: an owned object stays owned when another member gets it.
    const auto owned = f.MakeOwned(81);
    f.NotifyChangeOwner(81, 1);
    EXPECT_TRUE(owned->IsOwner());
}

// A property is sent only if its group is due and its value differs from the stored replica. The
// steps take these conditions one at a time on a manual clock, where five ticks a second mean an
// interval of 200 ms.
TEST(NetworkObjectManagerTest, SyncSendsOnlyWhatIsDueAndChanged)
{
    ManagerFixture f;
    const auto owned = f.MakeOwned(90, {"hp", "mp"});
    auto& group = static_cast<sync::ScheduledSyncGroup&>(*owned->GetSyncGroups()[0]);
    group.SetTicksPerSecond(5);
    auto& clock = f.room.connection.clock;
    auto& hp = const_cast<test::TestSyncProperty&>(test::PropertyOf(*owned, 0, 0));
    const std::size_t start = f.SentCount();

    // Collected on create, not yet due: nothing.
    f.manager->SyncOwnedObjects();
    EXPECT_EQ(f.SentCount(), start);
    // Due but unchanged against the stored replica: nothing.
    clock.AdvanceMilliseconds(201);
    // Nothing is sent, but the group is stamped all the same, and the next interval runs from this
    // update.
    f.manager->SyncOwnedObjects();
    EXPECT_EQ(f.SentCount(), start);
    // Changed but not due: nothing; once due: only the changed key.
    hp.value = Int(5);
    // Only 100 ms have passed since that stamp. The following 101 ms bring the total to 201, just
    // over the interval.
    clock.AdvanceMilliseconds(100);
    f.manager->SyncOwnedObjects();
    EXPECT_EQ(f.SentCount(), start);
    clock.AdvanceMilliseconds(101);
    f.manager->SyncOwnedObjects();
    ASSERT_EQ(f.SentCount(), start + 1);
    auto set = f.LastSent<ReplicaSetMessage>();
    ASSERT_NE(set, nullptr);
    ExpectReplicaParameter(*set);
    EXPECT_EQ(set->m_primaryKey, 90);
    EXPECT_EQ(Keys(set->m_properties), (std::vector<std::int32_t>{Key("hp")}));

    // Unanswered, the change is sent again when due; answered, it is stored and not sent.
    clock.AdvanceMilliseconds(201);
    // The stored replica changes with the server's answer, not with the request, so an unanswered
    // change still differs and is sent again.
    f.manager->SyncOwnedObjects();
    ASSERT_EQ(f.SentCount(), start + 2);
    f.AnswerSet();
    clock.AdvanceMilliseconds(201);
    f.manager->SyncOwnedObjects();
    EXPECT_EQ(f.SentCount(), start + 2);

    // A changed setting goes as key 0 on the next update, due or not; 21 and 22 never again.
    owned->connectionClosed = 2;
    // The clock has not moved since the last update, so no group is due; the object's settings are
    // compared apart from the groups.
    f.manager->SyncOwnedObjects();
    ASSERT_EQ(f.SentCount(), start + 3);
    set = f.LastSent<ReplicaSetMessage>();
    EXPECT_EQ(Keys(set->m_properties), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(IntOf(set->m_properties.at(0)), 6);
}

// A manual group ignores time and waits for its mark. A null value is a value like others: it is
// sent with the create and then compares equal to the stored nil, so it causes no further traffic.
TEST(NetworkObjectManagerTest, ManualGroupsSendWhenMarkedAndNullsSendOnce)
{
    ManagerFixture f;
    auto owned = std::make_shared<TestNetworkObject>(5, f.log);
    auto group = std::make_shared<sync::ManualSyncGroup>();
    auto position = std::make_shared<test::TestSyncProperty>("pos", Int(1));
    auto empty = std::make_shared<test::TestSyncProperty>("none", nullptr);
    group->AddProperty(position);
    group->AddProperty(empty);
    owned->AddSyncGroup(group);
    f.manager->CreateNetworkObject(owned);
    const auto create = f.LastSent<ReplicaCreateMessage>();
    ASSERT_EQ(create->m_properties.count(Key("none")), 1u);
    EXPECT_EQ(create->m_properties.at(Key("none")), nullptr) << "a null value travels as nil";
    f.AnswerCreate(91);
    const std::size_t start = f.SentCount();

    position->value = Int(2);
    f.manager->SyncOwnedObjects();
    EXPECT_EQ(f.SentCount(), start) << "not marked";
    group->m_dirty = true;
    f.manager->SyncOwnedObjects();
    ASSERT_EQ(f.SentCount(), start + 1);
    EXPECT_EQ(Keys(f.LastSent<ReplicaSetMessage>()->m_properties), (std::vector<std::int32_t>{Key("pos")}))
        << "the stored nil equals the null value";
    // The set was not answered, so the position still differs from the stored replica. Nothing is
    // sent because the sync before used up the mark.
    f.manager->SyncOwnedObjects();
    EXPECT_EQ(f.SentCount(), start + 1);
}

// A group of the engine's own, derived from a kit group: its Sync also counts the syncs under "count".
class CountingGroup final : public sync::ScheduledSyncGroup
{
public:
    using ScheduledSyncGroup::ScheduledSyncGroup;
    // The counter is written before the base collects, and it grows only when this override runs,
    // so a changed "count" proves that the manager calls Sync virtually.
    void Sync(PropertyMap& map) override
    {
        sync::SetProperty(map, Key("count"), Int(++syncs));
        ScheduledSyncGroup::Sync(map);
    }
    int syncs = 0;
};

// When two groups write one key, the first writer's value is the one compared and sent, while the
// later group is still synced. The last row replaces the replica during collection, so the
// comparison has to use the replica the object holds afterwards.
TEST(NetworkObjectManagerTest, SyncComparesWhatTheFirstWriterOfEachKeyGave)
{
    // "hp" is written by a scheduled group and then by a manual one; a counting group is never due unless
    // a case says so.
    struct Subject
    {
        // first belongs to the scheduled group and second to the manual one; both go by the name
        // "hp" and so share a key.
        std::shared_ptr<TestNetworkObject> owned;
        std::shared_ptr<test::TestSyncProperty> first;
        std::shared_ptr<test::TestSyncProperty> second;
        std::shared_ptr<sync::ManualSyncGroup> later;
        std::shared_ptr<CountingGroup> counting;
    };
    struct Case
    {
        const char* name;
        std::function<void(Subject&)> act;
        std::int64_t id;
        // The expected pairs in ascending key order; an empty list means that no request may be
        // sent. In the derived group's row the create has already stored a count of 1, so the next
        // sync sends 2.
        std::vector<std::pair<std::int32_t, int>> sent;
    };
    const std::int32_t hp = Key("hp");
    const Case cases[] = {
        {"only the later writer changed", [](Subject& s) { s.second->value = Int(9); }, 93, {}},
        {"the first writer changed", [](Subject& s) { s.first->value = Int(4); }, 93, {{hp, 4}}},
        {"both changed",
         [](Subject& s)
         {
             s.first->value = Int(4);
             s.second->value = Int(9);
         },
         93,
         {{hp, 4}}},
        {"a derived group syncs through its own Sync",
         [](Subject& s) { s.counting->SetTicksPerSecond(5); },
         93,
         {{Key("count"), 2}}},
        {"the replica is replaced while collecting: measured against the new one",
         [hp](Subject& s)
         {
             s.first->onGet = [&s, hp]
             {
                 // The getter also runs during the create, when the object has no id yet, and may
                 // run again after the swap. Only while the id is 93 is the replica replaced.
                 if (s.owned->GetInstanceId() != 93)
                 {
                     return;
                 }
                 // The new replica holds 3 under "hp" while the property gives 0, so 0 is sent
                 // under id 95. The flags are copied from the object, otherwise their key would
                 // show up as a second change.
                 s.owned->SetReplica(test::MakeReplica(
                     95, 5, 2, {{hp, Int(3)}, {kReplicaFlagsKey, Int(s.owned->GetReplicaFlags())}}));
             };
         },
         95,
         {{hp, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManagerFixture f;
        Subject s;
        s.owned = std::make_shared<TestNetworkObject>(5, f.log);
        auto scheduled = std::make_shared<sync::ScheduledSyncGroup>(f.room.connection.clock.GetClock());
        s.first = std::make_shared<test::TestSyncProperty>("hp", Int(0));
        scheduled->AddProperty(s.first);
        s.later = std::make_shared<sync::ManualSyncGroup>();
        s.second = std::make_shared<test::TestSyncProperty>("hp", Int(0));
        s.later->AddProperty(s.second);
        s.counting = std::make_shared<CountingGroup>(f.room.connection.clock.GetClock());
        // A rate of 0 keeps the group from being due on updates, but the create still collects it
        // once.
        s.counting->SetTicksPerSecond(0);
        // The order of this list is the order of writing: the scheduled group comes before the
        // manual one, so it is the first writer of "hp". The list type is spelled out because the
        // three pointers have different types.
        for (const std::shared_ptr<sync::SyncGroup>& group :
             std::initializer_list<std::shared_ptr<sync::SyncGroup>>{scheduled, s.later, s.counting})
        {
            s.owned->AddSyncGroup(group);
        }
        f.manager->CreateNetworkObject(s.owned);
        f.AnswerCreate(93);
        const std::size_t start = f.SentCount();

        c.act(s);
        // Marked in every row, so that the manual group always takes part, even where its value
        // must not be sent.
        s.later->m_dirty = true;
        f.room.connection.clock.AdvanceMilliseconds(300);
        const std::int64_t stampedBefore = scheduled->GetLastSyncNanoseconds();
        f.manager->SyncOwnedObjects();
        // Taking part clears the mark and moves the stamp whether or not a difference is found, so
        // unchanged groups are not collected again on each update.
        EXPECT_FALSE(s.later->m_dirty) << "the manual group was synced, sent or not";
        EXPECT_GT(scheduled->GetLastSyncNanoseconds(), stampedBefore);
        if (c.sent.empty())
        {
            EXPECT_EQ(f.SentCount(), start);
            continue;
        }
        ASSERT_EQ(f.SentCount(), start + 1);
        const auto set = f.LastSent<ReplicaSetMessage>();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->m_primaryKey, c.id);
        std::vector<std::pair<std::int32_t, int>> sent;
        for (const auto& [key, value] : set->m_properties)
        {
            sent.emplace_back(key, IntOf(value));
        }
        EXPECT_EQ(sent, c.sent);
    }
}

// A rate of 0 means never due, not due on every call: however far the clock moves, the updates add
// no request.
TEST(NetworkObjectManagerTest, NothingDueCostsNoRequest)
{
    ManagerFixture f;
    const auto owned = f.MakeOwned(92);
    auto& group = static_cast<sync::ScheduledSyncGroup&>(*owned->GetSyncGroups()[0]);
    group.SetTicksPerSecond(0);
    const std::size_t start = f.SentCount();
    for (int i = 0; i < 3; ++i)
    {
        f.room.connection.clock.AdvanceMilliseconds(1000);
        f.manager->SyncOwnedObjects();
    }
    EXPECT_EQ(f.SentCount(), start);
}

// The value 4 is allowed to any member and 8 only to the owner of the room. The number is compared
// as a whole, not bit by bit: 12 is refused even to the owner, as are 0 and -1.
TEST(NetworkObjectManagerTest, CanInstantiate)
{
    ManagerFixture f;
    struct Case
    {
        std::int32_t value;
        std::uint8_t roomOwner;
        bool expected;
    };
    const Case cases[] = {{4, 1, true},  {8, 1, false},  {8, 2, true},
                          {0, 2, false}, {12, 2, false}, {-1, 2, false}};
    const auto room = f.room.client->GetMatchRoomData()->GetMatchRoom();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.value) + " owner " + std::to_string(c.roomOwner));
        room->m_ownerUid = room::test::User(c.roomOwner);
        EXPECT_EQ(f.manager->CanInstantiate(c.value), c.expected);
    }
    // A room without an owner grants no owner rights to anybody, and the null must not be
    // followed.
    room->m_ownerUid = nullptr;
    EXPECT_FALSE(f.manager->CanInstantiate(8));
}

// Clear handles three kinds of objects: copies end and lose their replica, registered owned
// objects are only forgotten, and pending ones are dropped. None of this sends a message.
TEST(NetworkObjectManagerTest, ClearDeletesCopiesAndDropsOwnedObjects)
{
    ManagerFixture f;
    f.NotifyCreate(100);
    const auto copy = f.spawner->made[0];
    const auto owned = f.MakeOwned(101);
    auto pending = std::make_shared<TestNetworkObject>(5, f.log);
    f.manager->CreateNetworkObject(pending);
    const std::size_t sent = f.SentCount();
    f.manager->Clear();
    EXPECT_FALSE(copy->IsInitialized());
    EXPECT_EQ(copy->GetReplica(), nullptr);
    EXPECT_TRUE(owned->IsInitialized());
    EXPECT_NE(owned->GetReplica(), nullptr) << "kept as specified: owned replicas stay";
    EXPECT_TRUE(pending->IsInitialized());
    EXPECT_EQ(f.SentCount(), sent);
    EXPECT_TRUE(f.manager->GetNetworkObjects().empty());
    EXPECT_EQ(f.manager->GetPendingCount(), 0u);

    // Deleting owned objects too still sends nothing.
    ManagerFixture g;
    const auto mine = g.MakeOwned(102);
    auto waiting = std::make_shared<TestNetworkObject>(5, g.log, false);
    g.manager->CreateNetworkObject(waiting);
    // With this set, owned and pending objects end as well. Ending an owned object by itself sends
    // a delete, so Clear has to part them from that path first.
    g.manager->m_deleteOwnedObjectsOnClear = true;
    const std::size_t before = g.SentCount();
    g.manager->Clear();
    EXPECT_FALSE(mine->IsInitialized());
    EXPECT_FALSE(waiting->IsInitialized());
    EXPECT_EQ(mine->GetReplica(), nullptr);
    EXPECT_EQ(g.SentCount(), before);
}

// While paused, a copy is made and filled but not initialised. It is registered at once, so sets
// reach it before its engine side is complete; resuming completes it, and OnSyncBegin is then
// raised a second time.
TEST(NetworkObjectManagerTest, DeferredInstantiation)
{
    ManagerFixture f(true);
    EXPECT_TRUE(f.manager->IsDeferringInstantiation());
    f.NotifyCreate(110, 5, 1, {{Key("hp"), Int(3)}});
    ASSERT_EQ(f.spawner->made.size(), 1u);
    const auto copy = f.spawner->made[0];
    EXPECT_EQ(f.log, (std::vector<std::string>{"CreateDeferredInstance", "copy0 OnSyncBegin"}));
    EXPECT_FALSE(copy->IsInitialized());
    EXPECT_EQ(IntOf(test::PropertyOf(*copy).value), 3);
    f.NotifySet(110, {{Key("hp"), Int(4)}});
    EXPECT_EQ(IntOf(test::PropertyOf(*copy).value), 4);
    f.log.clear();
    f.manager->ResumeInstantiation();
    EXPECT_FALSE(f.manager->IsDeferringInstantiation());
    EXPECT_EQ(f.log, (std::vector<std::string>{"CompleteInstance", "copy0 OnInit", "copy0 OnSyncBegin"}));
    EXPECT_TRUE(copy->IsInitialized());

    // Paused again: new copies wait; an engine-side end without destruction keeps a copy registered.
    f.manager->PauseInstantiation();
    f.NotifyCreate(112);
    const auto later = f.spawner->made[1];
    // Ending without destruction keeps both id and replica, unlike EndPlay(true), after which an
    // object is unregistered.
    copy->EndPlay(false);
    EXPECT_EQ(f.manager->FindByInstanceId(110), copy);
    EXPECT_NE(copy->GetReplica(), nullptr);
    EXPECT_FALSE(later->IsInitialized());
}

// A copy still waiting for its completion when its replica is deleted must not appear on the unpause: the
// server has no object left for it and no later notification would remove it.
TEST(NetworkObjectManagerTest, DeleteWhilePausedDropsAnUncompletedCopy)
{
    struct Case
    {
        const char* name;
        bool destroyEvents;
        // Completed, then its engine side ended without destruction while paused again.
        bool completedBefore;
        // The same replica id is created again before the unpause.
        bool createdAgain;
        bool kept;
    };
    const Case cases[] = {
        {"deferred copy", true, false, false, false},
        {"deferred copy refusing destroy events", false, false, false, true},
        {"deferred copy, then a new create of its id", true, false, true, false},
        {"completed copy whose engine side ended", true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManagerFixture f(true);
        f.NotifyCreate(110, 5, 1, {{Key("hp"), Int(3)}});
        const auto copy = f.spawner->made.at(0);
        copy->destroyEvents = c.destroyEvents;
        // Brings the copy back to the state of a deferred one by another route: it is still
        // registered but no longer initialised.
        if (c.completedBefore)
        {
            f.manager->ResumeInstantiation();
            f.manager->PauseInstantiation();
            copy->EndPlay(false);
            ASSERT_EQ(f.manager->FindByInstanceId(110), copy);
            ASSERT_FALSE(copy->IsInitialized());
        }
        // Counts delete notices to outside listeners, of which there must be none for a copy that
        // is not initialised.
        int told = 0;
        copy->AddDeleteListener([&told](std::shared_ptr<NetworkObject>, bool) { ++told; });

        f.NotifyDelete(110);
        if (c.createdAgain)
        {
            // The id must be free again at once. The value 9 differs from the first create's 3, so
            // the last check shows which data the new copy got.
            f.NotifyCreate(110, 5, 1, {{Key("hp"), Int(9)}});
        }
        EXPECT_EQ(told, 0) << "never announced, so no listener hears of its end";
        ASSERT_EQ(f.spawner->made.size(), c.createdAgain ? 2u : 1u) << "a new create of the id makes a copy";
        const std::shared_ptr<TestNetworkObject> again = c.createdAgain ? f.spawner->made[1] : nullptr;
        // Three results are possible: the old copy if it refused the deletion, the new one if the
        // id was created again, or null, as again is null in the remaining rows.
        EXPECT_EQ(f.manager->FindByInstanceId(110), c.kept ? copy : again);
        EXPECT_EQ(copy->GetInstanceId(), c.kept ? 110 : -1);

        f.log.clear();
        f.manager->ResumeInstantiation();
        EXPECT_EQ(copy->IsInitialized(), c.kept);
        const bool completes = c.kept || c.createdAgain;
        // The log was cleared before the resume, so its first entry tells whether anything was
        // still waiting to be completed.
        EXPECT_EQ(f.log.empty() ? "" : f.log.front(), completes ? "CompleteInstance" : "");
        if (again != nullptr)
        {
            EXPECT_TRUE(again->IsInitialized());
            EXPECT_EQ(IntOf(test::PropertyOf(*again).value), 9);
        }
    }
}

// Resuming looks the spawner up by the type the object reports at that moment, not by the one it
// was made for. If none is found, the copy stays registered and uncompleted.
TEST(NetworkObjectManagerTest, ResumeLeavesCopiesWithoutASpawner)
{
    ManagerFixture f(true);
    f.NotifyCreate(120);
    const auto copy = f.spawner->made[0];
    // The engine side now names a kind no spawner makes.
    copy->type = 9;
    f.manager->ResumeInstantiation();
    EXPECT_FALSE(copy->IsInitialized());
    EXPECT_EQ(f.manager->FindByInstanceId(120), copy);
}

// Getters and event hooks are engine code and may end objects, add copies or release the manager
// in the middle of a walk. Each block does one of these and checks that the walk goes on with the
// remaining objects.
TEST(NetworkObjectManagerTest, EngineCodeMayChangeObjectsDuringTheWalks)
{
    {
        SCOPED_TRACE("an owned object ends while its properties are collected");
        ManagerFixture f;
        const auto first = f.MakeOwned(130);
        const auto second = f.MakeOwned(131);
        auto& hp = const_cast<test::TestSyncProperty&>(test::PropertyOf(*first));
        // The object unregisters itself while its own properties are being read, so the manager
        // may not rely on its place in the collection afterwards.
        hp.onGet = [&] { first->EndPlay(true); };
        f.room.connection.clock.AdvanceMilliseconds(300);
        const_cast<test::TestSyncProperty&>(test::PropertyOf(*second)).value = Int(6);
        f.manager->SyncOwnedObjects();
        EXPECT_EQ(f.manager->FindByInstanceId(130), nullptr);
        EXPECT_EQ(f.LastSent<ReplicaSetMessage>()->m_primaryKey, 131) << "the next object is still synced";
    }
    {
        SCOPED_TRACE("engine code ends a later object and a copy arrives between them");
        ManagerFixture f;
        const auto first = f.MakeOwned(160);
        const auto second = f.MakeOwned(162);
        const auto third = f.MakeOwned(164);
        f.room.connection.clock.AdvanceMilliseconds(300);
        for (const auto& owned : {first, second, third})
        {
            const_cast<test::TestSyncProperty&>(test::PropertyOf(*owned)).value = Int(6);
        }
        bool done = false;
        const_cast<test::TestSyncProperty&>(test::PropertyOf(*first)).onGet = [&]
        {
            // The exchange lets the body run only once, even if the getter is called again. Id 161
            // lies between 160 and 162, so the new copy lands right beside the position of the
            // walk.
            if (!std::exchange(done, true))
            {
                second->EndPlay(true);
                f.NotifyCreate(161);
            }
        };
        const std::size_t before = f.SentCount();
        f.manager->SyncOwnedObjects();
        std::vector<std::int64_t> sets;
        // The range also holds the delete for 162; only the set messages are picked out, in the
        // order of sending.
        for (std::size_t i = before; i < f.SentCount(); ++i)
        {
            if (const auto set = f.SentAs<ReplicaSetMessage>(i))
            {
                sets.push_back(set->m_primaryKey);
            }
        }
        EXPECT_EQ(sets, (std::vector<std::int64_t>{160, 164})) << "the ended one is skipped, the rest synced";
        EXPECT_EQ(f.manager->FindByInstanceId(162), nullptr);
        EXPECT_NE(f.manager->FindByInstanceId(161), nullptr);
    }
    {
        SCOPED_TRACE("engine code releases the manager during the sync walk");
        ManagerFixture f;
        const auto first = f.MakeOwned(170);
        const auto second = f.MakeOwned(171);
        f.room.connection.clock.AdvanceMilliseconds(300);
        const_cast<test::TestSyncProperty&>(test::PropertyOf(*second)).value = Int(6);
        std::weak_ptr<NetworkObjectManager> weak = f.manager;
        // The call below goes through this pointer because the fixture's own is reset during the
        // walk. It works only if the manager keeps itself alive until the walk ends, and the weak
        // pointer then shows that nothing else held it.
        NetworkObjectManager* const manager = f.manager.get();
        const_cast<test::TestSyncProperty&>(test::PropertyOf(*first)).onGet = [&] { f.manager.reset(); };
        manager->SyncOwnedObjects();
        EXPECT_TRUE(weak.expired()) << "released once the walk was done";
        EXPECT_EQ(f.LastSent<ReplicaSetMessage>()->m_primaryKey, 171) << "the walk ran to its end";
    }
    {
        SCOPED_TRACE("a completed copy ends at once");
        ManagerFixture f(true);
        f.NotifyCreate(140);
        f.NotifyCreate(141);
        // Ends the first copy inside the call that completes it, so the resume must cope with
        // losing the current entry and still reach the second copy.
        f.spawner->made[0]->hook = [&](const std::string& event)
        {
            if (event == "OnInit")
            {
                f.spawner->made[0]->EndPlay(true);
            }
        };
        f.manager->ResumeInstantiation();
        EXPECT_EQ(f.manager->FindByInstanceId(140), nullptr);
        EXPECT_TRUE(f.spawner->made[1]->IsInitialized());
    }
    {
        SCOPED_TRACE("a new copy's engine code releases the manager");
        ManagerFixture f;
        // Its spawner's copies release the room's manager as soon as they are initialised.
        struct Releaser final : object::NetworkObjectSpawner
        {
            ManagerFixture* f = nullptr;
            std::shared_ptr<object::NetworkObject> CreateInstance() override
            {
                auto copy = std::make_shared<TestNetworkObject>(7, f->log);
                // The hook uses the spawner through this, so the spawner must outlive its copies;
                // the local pointer below sees to that.
                copy->hook = [this](const std::string& event)
                {
                    if (event == "OnInit")
                    {
                        f->manager.reset();
                    }
                };
                return copy;
            }
            std::shared_ptr<object::NetworkObject> CreateDeferredInstance() override
            {
                return CreateInstance();
            }
            void CompleteInstance(std::shared_ptr<object::NetworkObject>) override {}
        };
        auto releaser = std::make_shared<Releaser>();
        releaser->f = &f;
        // Registered under a type of its own, since the fixture's spawner already holds type 5 and
        // a later one would be ignored.
        f.manager->RegisterSpawner(7, releaser);
        std::weak_ptr<NetworkObjectManager> weak = f.manager;
        f.NotifyCreate(146, 7);
        EXPECT_EQ(f.manager, nullptr);
        // The fixture dropped its reference during OnInit, so the handler itself must have kept
        // the manager until its work on the new copy was finished.
        EXPECT_TRUE(weak.expired()) << "released once the notification was handled";
    }
    {
        SCOPED_TRACE("a deleted copy's engine code clears the room again");
        ManagerFixture f;
        f.NotifyCreate(150);
        f.NotifyCreate(151);
        // Keeps the nested Clear to a single run, should the event be raised again from within it.
        bool cleared = false;
        f.spawner->made[0]->hook = [&](const std::string& event)
        {
            if (event == "OnDestroy" && !cleared)
            {
                cleared = true;
                f.manager->Clear();
            }
        };
        // The inner Clear runs while this one is still working on the first copy. It may empty the
        // collection, so the outer call cannot count on what it has yet to visit, and both copies
        // must be ended when it returns.
        f.manager->Clear();
        EXPECT_TRUE(f.manager->GetNetworkObjects().empty());
        EXPECT_FALSE(f.spawner->made[0]->IsInitialized());
        EXPECT_FALSE(f.spawner->made[1]->IsInitialized());
    }
}

} // namespace
} // namespace nolva::client::ingame::object
