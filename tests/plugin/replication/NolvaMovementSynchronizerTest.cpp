// The movement synchroniser on replicated characters in a room the facade registered, with plain kit clients
// as the other members: a member that does not own an object cannot move its copies, a second start of
// synchronisation still sends each jump and each joiner's state once, and a hand-over leaves exactly one
// properties group, bound to the new state.
#include "Replication/NolvaMovementSynchronizer.h"

#include <memory>
#include <string>
#include <vector>

#include "GameFramework/Character.h"
#include "MovementTestContent.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaMovementSyncState.h"
#include "Replication/NolvaNetworkObject.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "RoomWithKitClient.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "net/object/NumberImpl.h"
#include "nolva/platform/engine/LogCapture.h"
#include "support/NetworkObjectTestSupport.h"

#include <cmath>

namespace
{

using namespace nolva::plugin::test;
using nolva::client::ingame::test::TestNetworkObject;
using nolva::client::ingame::test::TestSpawner;
using nolva::client::ingame::test::TestSyncProperty;
using FVectorObject = nolva::net::object::ComparableWrapperObjectImpl<FVector, -36>;

constexpr int32 SprinterType = 1;
constexpr int32 StriderType = 2;
constexpr int32 Channel = 0;

// A kit client's procedure that counts its calls; anyone may call it.
class FCountingProcedure final : public nolva::client::ingame::rpc::RpcProcedure
{
public:
    explicit FCountingProcedure(const std::string& Name)
    {
        m_hash = UNolvaNetworkFacade::ProcedureIdOf(FString(UTF8_TO_TCHAR(Name.c_str())));
    }
    bool WantsContext() const override { return false; }
    void Call(const nolva::net::object::ObjectVector&) override { ++Calls; }
    int Calls = 0;
};

int32 IdOf(const std::string& Name)
{
    return UNolvaNetworkFacade::ProcedureIdOf(FString(UTF8_TO_TCHAR(Name.c_str())));
}

nolva::net::object::ObjectVector MoveArguments(const FVector& Position)
{
    return {std::make_shared<FVectorObject>(Position), std::make_shared<FVectorObject>(FVector(0, 0, 0)),
            std::make_shared<FQuatObject>(FQuat::Identity)};
}

class NolvaMovementSynchronizerTest : public FRoomWithKitClient
{
protected:
    void SetUp() override
    {
        MovementTestNow() = 0;
        (void)SprinterClass();
        (void)StriderClass();
        Project.WriteConfig("DefaultGameNolvaTypes.ini",
                            "[Nolva.Replicator.GameTypes]\nMaxStoredId=2\n1=" + std::string(SprinterPath) +
                                "\n2=" + std::string(StriderPath) + "\n");
        FPluginTestWorld::SetUp();
    }
    void TearDown() override
    {
        Objects.clear();
        ThirdContext.reset();
        ThirdConnection.reset();
        Third.reset();
        FRoomWithKitClient::TearDown();
    }
    void PollKitClients() override
    {
        FRoomWithKitClient::PollKitClients();
        if (Third)
            Third->Poll();
    }
    // A third member, a plain kit client; OnJoined runs in its join callback.
    void JoinThird(const std::function<void(const FRoomContextPtr&)>& OnJoined = {})
    {
        Third = nolva::client::ingame::network::NolvaClient::Create(ApplicationId);
        ThirdConnection = ConnectKitClient(Third);
        ASSERT_NE(ThirdConnection, nullptr);
        ThirdConnection->JoinRoom(Facade->GetRoomContext(Channel)->GetRoomId(), {}, "", false,
                                  [&](FRoomContextPtr Joined)
                                  {
                                      ThirdContext = Joined;
                                      if (OnJoined)
                                          OnJoined(Joined);
                                  },
                                  nullptr, {});
        ASSERT_TRUE(PumpUntil([&] { return ThirdContext != nullptr; }));
    }
    std::shared_ptr<TestNetworkObject> Share(const FRoomContextPtr& Context, int32 Type)
    {
        auto Object = std::make_shared<TestNetworkObject>(Type, Log);
        Context->GetNetworkObjectManager()->CreateNetworkObject(Object);
        Objects.push_back(Object);
        EXPECT_TRUE(PumpUntil([&] { return Object->GetReplica() != nullptr; }));
        return Object;
    }
    // The facade's copy of another member's object, once it replicates.
    AActor* CopyOf(int64 InstanceId)
    {
        AActor* Copy = nullptr;
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                const auto Object =
                    Facade->GetRoomContext(Channel)->GetNetworkObjectManager()->FindByInstanceId(InstanceId);
                const auto* Plugin = dynamic_cast<FNolvaNetworkObject*>(Object.get());
                Copy = Plugin != nullptr ? Plugin->GetActor() : nullptr;
                const auto* Replicator =
                    Copy != nullptr ? Copy->FindComponentByClass<UNolvaReplicatorComponent>() : nullptr;
                return Replicator != nullptr && Replicator->GetIsReplicating();
            }));
        return Copy;
    }

    // The third member sends "Move" for the second member's object, then for its own.
    void MoveOthersAndOwnCopy()
    {
        Meet(Channel, false);
        ASSERT_NO_FATAL_FAILURE(JoinThird());
        const auto Others = Share(OtherContext, SprinterType);
        const auto Own = Share(ThirdContext, SprinterType);
        AActor* OthersCopy = CopyOf(Others->GetInstanceId());
        AActor* OwnCopy = CopyOf(Own->GetInstanceId());
        ASSERT_NE(OthersCopy, nullptr);
        ASSERT_NE(OwnCopy, nullptr);

        const auto Rpc = ThirdContext->GetRpcManager();
        for (const int64 Id : {Others->GetInstanceId(), Own->GetInstanceId()})
        {
            Rpc->RegisterProcedure(Id,
                                   std::make_shared<FCountingProcedure>(NolvaSDKTables::MoveProcedureName));
            Rpc->BroadcastToOthers(Id, IdOf(NolvaSDKTables::MoveProcedureName), 0,
                                   MoveArguments(FVector(0, 1000, 0)));
        }
        ASSERT_TRUE(PumpUntil([&] { return OwnCopy->GetActorLocation().Y > 999.0; }));
        EXPECT_LT(OthersCopy->GetActorLocation().Y, 1.0);
    }

    std::shared_ptr<nolva::client::ingame::network::NolvaClient> Third;
    FConnectionPtr ThirdConnection;
    FRoomContextPtr ThirdContext;
    std::vector<std::string> Log;
    std::vector<std::shared_ptr<TestNetworkObject>> Objects;
};

// "Move" takes calls only from the object's owner. The third member sends one for the second member's object,
// then one for its own; both travel the same way, so once its own copy has moved the first call was refused.
TEST_F(NolvaMovementSynchronizerTest, AMoveFromAMemberThatDoesNotOwnTheObjectIsRefused)
{
    MoveOthersAndOwnCopy();
}

// The room server that checks the movement procedures' kinds refuses the call before it reaches anyone.
class NolvaMovementPermissionsServerTest : public NolvaMovementSynchronizerTest
{
protected:
    void Configure(nolva::devserver::DevServerConfig& Config) override
    {
        for (const std::string* Name :
             {&NolvaSDKTables::MoveProcedureName, &NolvaSDKTables::MoveDirectProcedureName,
              &NolvaSDKTables::JumpProcedureName})
            Config.m_rooms.m_rpcPermissionKinds[IdOf(*Name)] = 4;
    }
};

TEST_F(NolvaMovementPermissionsServerTest, AMoveFromAMemberThatDoesNotOwnTheObjectIsRefused)
{
    MoveOthersAndOwnCopy();
}

// OnSyncBegin raised again replaces the room handlers and binds the jump once: each jump goes out once and a
// member that joins gets one "Move". A "MoveDirect" sent after each shows that nothing else is on its way.
TEST_F(NolvaMovementSynchronizerTest, ASecondSyncBeginSendsEachJumpAndEachJoinersStateOnce)
{
    auto Jumps = std::make_shared<FCountingProcedure>(NolvaSDKTables::JumpProcedureName);
    auto Directs = std::make_shared<FCountingProcedure>(NolvaSDKTables::MoveDirectProcedureName);
    auto Spawner = std::make_shared<TestSpawner>(SprinterType, Log);
    Meet(Channel, false,
         [&](const FRoomContextPtr& Joined)
         { Joined->GetNetworkObjectManager()->RegisterSpawner(SprinterType, Spawner); });
    auto* Sprinter = Cast<ACharacter>(World()->SpawnActor(SprinterClass(), nullptr, FActorSpawnParameters()));
    ASSERT_NE(Sprinter, nullptr);
    auto* Replicator = Sprinter->FindComponentByClass<UNolvaReplicatorComponent>();
    auto* Movement = Sprinter->FindComponentByClass<UNolvaMovementSynchronizer>();
    ASSERT_TRUE(PumpUntil([&] { return Replicator->GetIsOwnerAndReplicating(); }));
    const int64 Id = Replicator->GetNetworkId().NumericId;
    OtherContext->GetRpcManager()->RegisterProcedure(Id, Jumps);
    OtherContext->GetRpcManager()->RegisterProcedure(Id, Directs);
    Replicator->OnSyncBegin.Broadcast();

    auto SentBefore = [&](int Directs_)
    {
        Movement->SendMoveDirect();
        return PumpUntil([&] { return Directs->Calls > Directs_; });
    };
    ASSERT_TRUE(SentBefore(Directs->Calls));
    Sprinter->Jump();
    ASSERT_TRUE(PumpUntil([&] { return Jumps->Calls >= 1; }));
    ASSERT_TRUE(SentBefore(Directs->Calls));
    EXPECT_EQ(Jumps->Calls, 1);

    auto Moves = std::make_shared<FCountingProcedure>(NolvaSDKTables::MoveProcedureName);
    auto ThirdDirects = std::make_shared<FCountingProcedure>(NolvaSDKTables::MoveDirectProcedureName);
    auto ThirdSpawner = std::make_shared<TestSpawner>(SprinterType, Log);
    ASSERT_NO_FATAL_FAILURE(JoinThird(
        [&](const FRoomContextPtr& Joined)
        {
            Joined->GetNetworkObjectManager()->RegisterSpawner(SprinterType, ThirdSpawner);
            Joined->GetRpcManager()->RegisterProcedure(Id, Moves);
            Joined->GetRpcManager()->RegisterProcedure(Id, ThirdDirects);
        }));
    ASSERT_TRUE(PumpUntil([&] { return Moves->Calls >= 1; }));
    Movement->SendMoveDirect();
    ASSERT_TRUE(PumpUntil([&] { return ThirdDirects->Calls >= 1; }));
    EXPECT_EQ(Moves->Calls, 1);
}

// Before a network object exists the properties group waits with the replicator; a new state replaces the
// waiting group by one over itself, so nothing is left pointing into the state that went.
TEST_F(NolvaMovementSynchronizerTest, ANewStateLeavesOnePropertiesGroupBoundToIt)
{
    AActor* Strider = World()->SpawnActor(StriderClass(), nullptr, FActorSpawnParameters());
    ASSERT_NE(Strider, nullptr);
    auto* Replicator = Strider->FindComponentByClass<UNolvaReplicatorComponent>();
    auto* Movement = Strider->FindComponentByClass<UNolvaMovementSynchronizer>();
    ASSERT_EQ(Replicator->GetPendingSyncGroupCount(), 1);
    const auto Before = Movement->GetPropertiesSyncGroup();

    Movement->RecreateMovementSync();
    EXPECT_EQ(Replicator->GetPendingSyncGroupCount(), 1);
    const auto After = Movement->GetPropertiesSyncGroup();
    ASSERT_NE(After, nullptr);
    EXPECT_NE(After, Before);
    // Property id 1 is the position's X.
    After->GetProperties()[0]->SetValue(std::make_shared<nolva::net::object::FloatNumber>(5.0f));
    EXPECT_EQ(Movement->GetMovementSyncState()->Position[0], 5.0f);
    EXPECT_EQ(After->GetProperties().size(), 14u);

    // Its end of play takes the group away and reaches the base.
    nolva::platform::engine::FLogCapture Captured;
    Strider->Destroy();
    EXPECT_EQ(Replicator->GetPendingSyncGroupCount(), 0);
    EXPECT_EQ(Captured.CountContaining(TEXT("failed to route")), 0);
}

// Before begin play the setters do nothing at all; after it the buffer's five settings reach the property
// too, while the periods and flags change only the running state.
TEST_F(NolvaMovementSynchronizerTest, SettersReachTheStateOnlyOnceItExists)
{
    FActorSpawnParameters Deferred;
    Deferred.bDeferConstruction = true;
    AActor* Strider = World()->SpawnActor(StriderClass(), nullptr, Deferred);
    ASSERT_NE(Strider, nullptr);
    auto* Movement = Strider->FindComponentByClass<UNolvaMovementSynchronizer>();
    Movement->SetMaxSpeed(1.0f);
    EXPECT_EQ(Movement->MaxSpeed, 600.0f);
    Strider->FinishSpawning(FTransform());
    const MovementSyncState* State = Movement->GetMovementSyncState();
    ASSERT_NE(State, nullptr);
    EXPECT_EQ(State->GetMaxSpeed(), 600.0f);

    Movement->SetMaxSpeed(300.0f);
    Movement->SetReachableDistance(50.0f);
    Movement->SetSyncPeriodMin(50);
    Movement->SetSyncZVelocity(true);
    EXPECT_EQ(Movement->MaxSpeed, 300.0f);
    EXPECT_EQ(State->GetMaxSpeed(), 300.0f);
    EXPECT_EQ(Movement->ReachableDistance, 50.0f);
    EXPECT_EQ(State->GetTeleportDistance(), 50.0f);
    EXPECT_EQ(Movement->SyncPeriodMin, 100);
    EXPECT_EQ(State->SyncPeriodMin, 50);
    EXPECT_FALSE(Movement->SyncZVelocity);
    EXPECT_TRUE(State->SyncZVelocity);

    // A new state starts again from the properties.
    Movement->RecreateMovementSync();
    EXPECT_EQ(Movement->GetMovementSyncState()->SyncPeriodMin, 100);
    EXPECT_EQ(Movement->GetMovementSyncState()->GetMaxSpeed(), 300.0f);
}

// The owner's calls reach its copy: a received state that is not finite is dropped, the next one moves the
// copy, and a jump is replayed on it.
TEST_F(NolvaMovementSynchronizerTest, TheOwnersStatesAndJumpsReachItsCopy)
{
    Meet(Channel, false);
    const auto Owned = Share(OtherContext, SprinterType);
    const int64 Id = Owned->GetInstanceId();
    auto* Copy = Cast<ACharacter>(CopyOf(Id));
    ASSERT_NE(Copy, nullptr);
    const auto Rpc = OtherContext->GetRpcManager();
    for (const std::string* Name : {&NolvaSDKTables::MoveProcedureName, &NolvaSDKTables::JumpProcedureName})
        Rpc->RegisterProcedure(Id, std::make_shared<FCountingProcedure>(*Name));

    // The jump behind the state that is not finite shows that state has been handled.
    EXPECT_FALSE(Copy->GetCharacterMovement()->IsFalling());
    Rpc->BroadcastToOthers(Id, IdOf(NolvaSDKTables::MoveProcedureName), 0,
                           MoveArguments(FVector(std::nan(""), 0, 0)));
    Rpc->BroadcastToOthers(Id, IdOf(NolvaSDKTables::JumpProcedureName), 0, {});
    ASSERT_TRUE(PumpUntil([&] { return Copy->GetCharacterMovement()->IsFalling(); }));
    const MovementSyncState* State =
        Copy->FindComponentByClass<UNolvaMovementSynchronizer>()->GetMovementSyncState();
    EXPECT_TRUE(std::isfinite(State->Position[0]));
    EXPECT_TRUE(std::isfinite(Copy->GetActorLocation().X));

    Rpc->BroadcastToOthers(Id, IdOf(NolvaSDKTables::MoveProcedureName), 0, MoveArguments(FVector(0, 800, 0)));
    EXPECT_TRUE(PumpUntil([&] { return Copy->GetActorLocation().Y > 799.0; }));
}

// In the properties transport the received floats are the state: the first batch places the copy.
TEST_F(NolvaMovementSynchronizerTest, ReceivedPropertiesPlaceTheCopy)
{
    Meet(Channel, false);
    auto Owned = std::make_shared<TestNetworkObject>(StriderType, Log);
    auto Group = std::make_shared<nolva::client::ingame::sync::ManualSyncGroup>();
    // Ids 1 and 3: the position's X and Y; 5: the yaw.
    for (const auto& [Id, Value] : std::vector<std::pair<int32, float>>{{1, 250.0f}, {3, 40.0f}, {5, 90.0f}})
        Group->AddProperty(std::make_shared<TestSyncProperty>(
            "", std::make_shared<nolva::net::object::FloatNumber>(Value), Id));
    Owned->AddSyncGroup(Group);
    OtherContext->GetNetworkObjectManager()->CreateNetworkObject(Owned);
    Objects.push_back(Owned);
    ASSERT_TRUE(PumpUntil([&] { return Owned->GetReplica() != nullptr; }));
    AActor* Copy = CopyOf(Owned->GetInstanceId());
    ASSERT_NE(Copy, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Copy->GetActorLocation().X > 249.0; }));
    EXPECT_NEAR(Copy->GetActorLocation().Y, 40.0, 0.01);
    EXPECT_NEAR(Copy->GetActorRotation().Yaw, 90.0, 0.01);
}

// Ownership handed over turns the copy's receiver into a sender, with a properties group of its own.
TEST_F(NolvaMovementSynchronizerTest, ReceivedOwnershipMakesASender)
{
    Meet(Channel, false);
    auto Owned = std::make_shared<TestNetworkObject>(StriderType, Log);
    // Passed on when its owner leaves.
    Owned->connectionClosed = 2;
    OtherContext->GetNetworkObjectManager()->CreateNetworkObject(Owned);
    Objects.push_back(Owned);
    ASSERT_TRUE(PumpUntil([&] { return Owned->GetReplica() != nullptr; }));
    AActor* Copy = CopyOf(Owned->GetInstanceId());
    ASSERT_NE(Copy, nullptr);
    auto* Movement = Copy->FindComponentByClass<UNolvaMovementSynchronizer>();
    auto* Replicator = Copy->FindComponentByClass<UNolvaReplicatorComponent>();
    ASSERT_NE(dynamic_cast<MovementSyncReceiver*>(Movement->GetMovementSyncState()), nullptr);
    const auto Before = Movement->GetPropertiesSyncGroup();

    OtherConnection->Close();
    ASSERT_TRUE(PumpUntil([&] { return Replicator->GetIsOwner(); }));
    EXPECT_NE(dynamic_cast<MovementSyncSender*>(Movement->GetMovementSyncState()), nullptr);
    EXPECT_NE(Movement->GetPropertiesSyncGroup(), Before);
}

} // namespace
