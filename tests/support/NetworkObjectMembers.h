// The members of the networked-object end-to-end tests: three logged-in members of one devserver room over
// a room protocol, each with a match-room client, a replica client, a network object manager (a spawner of
// test copies) and an RPC manager on its connection, and the steps the tests take with them.
#pragma once

#include "support/E2eSupport.h"
#include "support/ReplicaMemberSupport.h"

#include "client/core/message/CreateResponse.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "support/NetworkObjectTestSupport.h"
#include "support/ReplicaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{

namespace core_message = client::core::message;
using client::ingame::object::NetworkObjectManager;
using client::ingame::rpc::RpcManager;
using client::ingame::sync::ManualSyncGroup;
using client::ingame::sync::ScheduledSyncGroup;
using client::ingame::test::Int;
using client::ingame::test::IntOf;
using client::ingame::test::TestNetworkObject;
using client::ingame::test::TestSpawner;
using client::ingame::test::TestSyncProperty;
using net::object::ObjectPtr;
using nolva::replica::test::SameUid;

// Owners create objects of this type and each member registers its spawner under it, which is how
// a copy is made for another member's object.
constexpr std::int32_t kType = 5;

// ConnectMember fills in what has no initializer. The spawner keeps a reference to the log beside
// it, so a member has to stay where it was built, as it does in the fixture's array.
struct Member
{
    std::string name;
    // Not owned: it points at the connection that ConnectRoom returned by reference.
    ClientConnection* client = nullptr;
    std::shared_ptr<client::core::UID> uid;
    std::shared_ptr<client::match::CustomizableMatchRoomClient> rooms =
        std::make_shared<client::match::CustomizableMatchRoomClient>();
    std::shared_ptr<client::replica::DefaultReplicaClient> replicas =
        client::replica::DefaultReplicaClient::Make();
    // Receives the events of the spawner, its copies and the member's own objects in one sequence.
    // It must be declared before the spawner, whose initializer takes a reference to it.
    std::vector<std::string> log;
    std::shared_ptr<TestSpawner> spawner = std::make_shared<TestSpawner>(kType, log);
    std::shared_ptr<NetworkObjectManager> manager;
    std::unique_ptr<RpcManager> rpc;

    // Null when the manager finds no such object or when it is not a TestNetworkObject. Needs the
    // manager, so only valid after ConnectMember.
    std::shared_ptr<TestNetworkObject> Find(std::int64_t id) const
    {
        return std::dynamic_pointer_cast<TestNetworkObject>(manager->FindByInstanceId(id));
    }
    // A running total for the connection, so a test compares the count before and after a step.
    std::size_t SetsHeard() const { return client->state->Received("ReplicaSetNotification"); }
};

// One value of one property of an object: group, index within the group.
inline int ValueAt(const TestNetworkObject& object, std::size_t group, std::size_t index = 0)
{
    // Owner and copy are laid out differently. Mana is group 1, index 0 on an object from Own, but
    // group 0, index 1 on a spawned copy, which has a single group of hp and mana. A value that is
    // not an Int32Number reads as -999, and a missing group or index throws.
    return IntOf(client::ingame::test::PropertyOf(object, group, index).value);
}

class NetworkObjectE2eTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    void SetUp() override
    {
        // Comes before the server and the connections, so the classes are registered before any
        // message can need them.
        client::ingame::network::RegisterIngameClasses();
        StartServer(Config());
        const char* names[] = {"A", "B", "C"};
        for (std::size_t i = 0; i < std::size(m_members); ++i)
        {
            m_members[i].name = names[i];
            ConnectMember(m_members[i]);
        }
    }
    // Called from SetUp rather than a constructor, so an override in a derived fixture takes
    // effect.
    virtual devserver::DevServerConfig Config() const { return DefaultConfig(); }
    void ConnectMember(Member& member)
    {
        member.client = &ConnectRoom(GetParam().protocol);
        const auto login = Login(*member.client, MakeLogin(kApplicationId));
        // Returns from ConnectMember only. After a failed login this member's uid, manager and rpc
        // stay null.
        ASSERT_NE(login.response, nullptr);
        member.uid = login.response->m_uid;
        // The clients are attached to the connection before the manager is built on them, and the
        // RPC manager follows because it needs the network object manager.
        AttachRoomAndReplicaClients(*member.client, member.rooms, *member.replicas);
        member.manager = std::make_shared<NetworkObjectManager>(member.rooms, member.replicas, false);
        // A property's id is the hash of its name, so these must be the names used in Create for a
        // copy's properties to carry the owner's ids. They are read each time a copy is made.
        member.spawner->propertyNames = {"hp", "mana"};
        member.manager->RegisterSpawner(kType, member.spawner);
        member.rpc = std::make_unique<RpcManager>(member.rooms, member.manager);
    }
    void TearDown() override
    {
        // The RPC managers leave their handlers before the room clients go.
        for (Member& member : m_members)
        {
            member.rpc.reset();
        }
        E2eTest::TearDown();
    }

    Member& A() { return m_members[0]; }
    Member& B() { return m_members[1]; }
    Member& C() { return m_members[2]; }

    // A few passes, so that notifications sent after an answer have arrived.
    void Settle() { PumpFor(30); }

    // Creates the room and takes its key from the member's own room data, so that state is checked
    // as well. Gives -1, with a recorded failure, when no room is there.
    std::int64_t NewRoom(Member& owner)
    {
        auto outcome = std::make_shared<Outcome<core_message::CreateResponse>>();
        owner.rooms->CreateRoom(client::core::util::PropertyMap{}, owner.name, outcome->OnSuccess(),
                                outcome->OnFailure(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        const auto room = owner.rooms->GetRoomData()->GetRoom();
        EXPECT_NE(room, nullptr) << "code " << outcome->code;
        return room != nullptr ? room->GetPrimaryKey() : -1;
    }
    void Join(Member& member, std::int64_t roomId)
    {
        auto outcome = std::make_shared<Outcome<client::room::message::RoomJoinResponse>>();
        member.rooms->JoinRoom(roomId, member.name, outcome->OnSuccess(), outcome->OnFailure(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        EXPECT_NE(outcome->response, nullptr) << "code " << outcome->code;
        // The answer reaches the joining member first; these passes let the notifications to the
        // others arrive before the test looks at them.
        Settle();
    }
    void Leave(Member& member)
    {
        auto outcome = std::make_shared<Outcome<client::room::message::RoomLeaveResponse>>();
        member.rooms->LeaveRoom(outcome->OnSuccess(), outcome->OnFailure(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        EXPECT_NE(outcome->response, nullptr) << "code " << outcome->code;
        Settle();
    }
    // A creates the room, and B and C then join in that order, each join settled before the next
    // begins.
    std::int64_t RoomOfThree()
    {
        const std::int64_t roomId = NewRoom(A());
        Join(B(), roomId);
        Join(C(), roomId);
        return roomId;
    }

    // An object of the member, its first group scheduled at 5 ticks per second over hp, its second manual
    // over mana; created and answered, the creates delivered.
    std::shared_ptr<TestNetworkObject> Own(Member& member, std::int32_t connectionClosed = 1, int hp = 10,
                                           int mana = 3)
    {
        // Create only sends the request. The replica is set once the answer has come, so waiting
        // for it shows that the object is known to the server.
        auto object = Create(member, connectionClosed, hp, mana);
        EXPECT_TRUE(PumpUntil([&] { return object->GetReplica() != nullptr; }));
        Settle();
        return object;
    }
    // Such an object, its create request sent.
    std::shared_ptr<TestNetworkObject> Create(Member& member, std::int32_t connectionClosed = 1, int hp = 10,
                                              int mana = 3)
    {
        // Logs into the member's list, where the name "ownA" tells its lines from those of copies,
        // named "copy0", "copy1" and so on.
        auto object = std::make_shared<TestNetworkObject>(kType, member.log);
        object->name = "own" + member.name;
        object->connectionClosed = connectionClosed;
        auto scheduled = std::make_shared<ScheduledSyncGroup>(m_clock.GetClock());
        // Five ticks per second put them 200 milliseconds apart on the test's clock, so a change
        // to hp may wait that long before it is sent.
        scheduled->SetTicksPerSecond(5);
        scheduled->AddProperty(std::make_shared<TestSyncProperty>("hp", Int(hp)));
        object->AddSyncGroup(scheduled);
        auto manual = std::make_shared<ManualSyncGroup>();
        manual->AddProperty(std::make_shared<TestSyncProperty>("mana", Int(mana)));
        object->AddSyncGroup(manual);
        // Both groups are added first, so the object is complete when the manager takes it.
        member.manager->CreateNetworkObject(object);
        // Nothing has been pumped yet, so a test can act while the create is still unanswered.
        return object;
    }
    // Writes the field directly, as engine code would, so the property's count of SetValue calls
    // does not rise. The const_cast is valid because the properties are created non-const. Only
    // index 0 of a group can be reached.
    static void SetValue(TestNetworkObject& object, std::size_t group, int value)
    {
        auto& property = const_cast<TestSyncProperty&>(client::ingame::test::PropertyOf(object, group));
        property.value = Int(value);
    }

    // Filled in place by SetUp, in the order A, B, C.
    Member m_members[3];
};

} // namespace nolva::e2e::test
