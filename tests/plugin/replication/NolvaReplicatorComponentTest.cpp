// The replicator component and its network object in a room the facade registered on its channel, with a
// plain kit client as the other member: a local tank becomes a replica whose replicated variables reach the
// kit client and which goes with its actor; a kit client's object becomes a hidden copy that is switched on
// when its replica attaches, takes the received variables and their notify functions once per batch, takes
// ownership when the owner leaves, and is destroyed by the owner's delete.
#include "Replication/NolvaReplicatorComponent.h"

#include <memory>
#include <string>
#include <vector>

#include "GameTypesTestContent.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaNetworkObject.h"
#include "Replication/NolvaPropertySyncGroup.h"
#include "ReplicatorTestContent.h"
#include "RoomWithKitClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "devserver/wire/ReplicaWire.h"
#include "net/object/NumberImpl.h"
#include "net/object/SuperFastHash.h"
#include "nolva/platform/engine/LogCapture.h"
#include "nolva/platform/engine/SpawnHooks.h"
#include "support/NetworkObjectTestSupport.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::client::ingame::object::NetworkObjectManager;
using nolva::client::ingame::sync::ManualSyncGroup;
using nolva::client::ingame::sync::SyncGroup;
using nolva::client::ingame::test::TestNetworkObject;
using nolva::client::ingame::test::TestSpawner;
using nolva::client::ingame::test::TestSyncProperty;
using nolva::net::object::ToObject;

constexpr int32 TankType = 1;
// The replicator's default channel.
constexpr int32 Channel = 0;

int32 IntOf(AActor* Actor, const TCHAR* Name)
{
    return *Actor->GetClass()->FindPropertyByName(FName(Name))->ContainerPtrToValuePtr<int32>(Actor);
}
void SetInt(AActor* Actor, const TCHAR* Name, int32 Value)
{
    *Actor->GetClass()->FindPropertyByName(FName(Name))->ContainerPtrToValuePtr<int32>(Actor) = Value;
}
std::string LabelOf(AActor* Actor)
{
    const FString& Label =
        *Actor->GetClass()->FindPropertyByName(FName(TEXT("Label")))->ContainerPtrToValuePtr<FString>(Actor);
    return TCHAR_TO_UTF8(*Label);
}
bool SameUid(const std::shared_ptr<nolva::client::core::UID>& A,
             const std::shared_ptr<nolva::client::core::UID>& B)
{
    return A != nullptr && B != nullptr && A->Compare(*B) == 0;
}

class NolvaReplicatorComponentTest : public FRoomWithKitClient
{
protected:
    void SetUp() override
    {
        TankBeginPlays().clear();
        TankNotifies().clear();
        RockyActors().clear();
        (void)TankClass();
        (void)RockyClass();
        Project.WriteConfig("DefaultGameNolvaTypes.ini",
                            "[Nolva.Replicator.GameTypes]\nMaxStoredId=2\n1=" + std::string(TankPath) +
                                "\n2=" + std::string(RockyPath) + "\n");
        FPluginTestWorld::SetUp();
        Events = NewObject<UReplicatorEventProbe>(GetTransientPackage());
        Events->AddToRoot();
        TankWatcher() = Events;
    }
    void TearDown() override
    {
        TankWatcher() = nullptr;
        Objects.clear();
        OtherSpawner.reset();
        FRoomWithKitClient::TearDown();
    }

    // The kit client joins with a spawner of tank copies whose properties have the tank's names.
    void Meet()
    {
        OtherSpawner = std::make_shared<TestSpawner>(TankType, OtherLog);
        OtherSpawner->propertyNames = {"BP_Tank_C.Health", "BP_Tank_C.Label"};
        FRoomWithKitClient::Meet(
            Channel, false,
            [&](const FRoomContextPtr& Joined)
            { Joined->GetNetworkObjectManager()->RegisterSpawner(TankType, OtherSpawner); });
    }
    std::shared_ptr<NetworkObjectManager> Manager() const
    {
        return Facade->GetRoomContext(Channel)->GetNetworkObjectManager();
    }
    std::shared_ptr<nolva::client::core::UID> OwnUid() const
    {
        return Facade->GetRoomContext(Channel)->GetRoom()->GetJoinedMember()->GetUid();
    }
    // The kit client's tank: Health 7, Label "first", Ammo 3, passed on when its owner leaves.
    std::shared_ptr<TestNetworkObject> ShareTank(bool bCullable = false)
    {
        auto Object = std::make_shared<TestNetworkObject>(TankType, OtherLog);
        Object->connectionClosed = 2;
        Object->cullable = bCullable;
        OtherGroup = std::make_shared<ManualSyncGroup>();
        for (const auto& [Name, Value] : std::vector<std::pair<std::string, nolva::net::object::ObjectPtr>>{
                 {"BP_Tank_C.Health", ToObject(7)},
                 {"BP_Tank_C.Label", ToObject(std::string("first"))},
                 {"BP_Tank_C.Ammo", ToObject(3)}})
        {
            auto Property = std::make_shared<TestSyncProperty>(Name, Value);
            OtherProperties.push_back(Property);
            OtherGroup->AddProperty(Property);
        }
        Object->AddSyncGroup(OtherGroup);
        OtherContext->GetNetworkObjectManager()->CreateNetworkObject(Object);
        Objects.push_back(Object);
        EXPECT_TRUE(PumpUntil([&] { return Object->GetReplica() != nullptr; }));
        return Object;
    }
    // Changes the kit client's values and sends them in one batch.
    void SendFromOther(const std::vector<std::pair<int, nolva::net::object::ObjectPtr>>& Changes)
    {
        for (const auto& [Index, Value] : Changes)
            OtherProperties[Index]->value = Value;
        OtherGroup->m_dirty = true;
    }
    // The facade's copy of the kit client's object.
    FNolvaNetworkObject* CopyOf(int64 InstanceId) const
    {
        return dynamic_cast<FNolvaNetworkObject*>(Manager()->FindByInstanceId(InstanceId).get());
    }
    std::vector<std::string> PropertyNames(UNolvaReplicatorComponent* Replicator) const
    {
        std::vector<std::string> Names;
        for (const auto& Property : Replicator->GetPropertySyncGroup()->GetProperties())
            Names.push_back(Property->GetName());
        return Names;
    }

    UReplicatorEventProbe* Events = nullptr;
    std::shared_ptr<TestSpawner> OtherSpawner;
    std::shared_ptr<ManualSyncGroup> OtherGroup;
    std::vector<std::shared_ptr<TestSyncProperty>> OtherProperties;
    std::vector<std::string> OtherLog;
    std::vector<std::shared_ptr<TestNetworkObject>> Objects;
};

// Spawned before the room exists, the tank waits for its channel's context; then its replica is made, its
// replicated variables (not the local one, nor those of the Blueprint parent above the class that adds the
// replicator) reach the kit client, and its end of play deletes the replica.
TEST_F(NolvaReplicatorComponentTest, ALocalActorBecomesAReplicaThatFollowsItsVariablesAndGoesWithIt)
{
    Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    AActor* Tank = World()->SpawnActor(TankClass());
    ASSERT_NE(Tank, nullptr);
    UNolvaReplicatorComponent* Replicator = ReplicatorOf(Tank);
    EXPECT_EQ(Replicator->TypeId, TankType);
    EXPECT_EQ(TankBeginPlays(), std::vector<std::string>{"begin hidden=0 owner=1"});
    EXPECT_EQ(PropertyNames(Replicator),
              (std::vector<std::string>{"BP_Tank_C.Health", "BP_Tank_C.Label", "BP_Tank_C.Ammo"}));
    EXPECT_EQ(Replicator->GetNetworkObject(), nullptr);
    SetInt(Tank, TEXT("Health"), 11);
    Replicator->SetTicksPerSecond(100);

    Meet();
    ASSERT_NE(Replicator->GetNetworkObject(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Replicator->GetIsReplicating(); }));
    EXPECT_EQ(Events->Events, (std::vector<std::string>{"OnInit hidden=0", "OnSyncBegin hidden=0"}));
    EXPECT_TRUE(Replicator->GetIsOwner());
    EXPECT_TRUE(Replicator->GetIsOwnerAndReplicating());
    const int64 Id = Replicator->GetNetworkObject()->GetInstanceId();
    EXPECT_EQ(Replicator->GetNetworkId().NumericId, Id);
    EXPECT_EQ(Manager()->FindByInstanceId(Id), Replicator->GetNetworkObject());
    EXPECT_EQ(Replicator->GetNetworkObject()->GetObjectType(), TankType);

    ASSERT_TRUE(PumpUntil([&] { return OtherSpawner->made.size() == 1; }));
    const auto Copy = OtherSpawner->made[0];
    EXPECT_TRUE(SameUid(Copy->GetOwnerUid(), OwnUid()));
    const auto& CopyProperties = Copy->GetSyncGroups()[0]->GetProperties();
    auto ValueOf = [&](size_t Index) { return static_cast<TestSyncProperty&>(*CopyProperties[Index]).value; };
    ASSERT_NE(ValueOf(0), nullptr);
    EXPECT_EQ(std::static_pointer_cast<nolva::net::object::Int32Number>(ValueOf(0))->m_value, 11);

    SetInt(Tank, TEXT("Health"), 42);
    ASSERT_TRUE(PumpUntil(
        [&]
        { return std::static_pointer_cast<nolva::net::object::Int32Number>(ValueOf(0))->m_value == 42; }));

    Tank->Destroy();
    ASSERT_TRUE(PumpUntil([&] { return Copy->GetReplica() == nullptr || !Copy->IsInitialized(); }));
    EXPECT_EQ(Manager()->FindByInstanceId(Id), nullptr);
    // Deleted by its own end of play, not by the kit: no OnDestroy.
    EXPECT_EQ(Events->Events.size(), 2u);
    Game->CollectGarbage();
}

// A send rate of 0: the variables go with the replica's creation and never after, while a tank at 100 per
// second keeps sending its changes.
TEST_F(NolvaReplicatorComponentTest, ASendRateOfZeroSendsOnlyAtCreation)
{
    Meet();
    AActor* Silent = World()->SpawnActor(TankClass());
    AActor* Chatty = World()->SpawnActor(TankClass());
    ReplicatorOf(Silent)->SetTicksPerSecond(0);
    ReplicatorOf(Chatty)->SetTicksPerSecond(100);
    ASSERT_TRUE(PumpUntil([&] { return OtherSpawner->made.size() == 2; }));
    auto Health = [&](size_t Copy)
    {
        const auto& Property =
            static_cast<TestSyncProperty&>(*OtherSpawner->made[Copy]->GetSyncGroups()[0]->GetProperties()[0]);
        const auto* Number = dynamic_cast<const nolva::net::object::Int32Number*>(Property.value.get());
        return Number != nullptr ? Number->m_value : -1;
    };
    EXPECT_EQ(Health(0), 0);
    SetInt(Silent, TEXT("Health"), 5);
    // Each of the chatty tank's sends is at least 10 ms after the one before, so 30 of them outlast any
    // send interval up to 300 ms (the default is 200).
    for (int32 Round = 1; Round <= 30; ++Round)
    {
        SetInt(Chatty, TEXT("Health"), Round);
        ASSERT_TRUE(PumpUntil([&] { return Health(1) == Round; }));
    }
    EXPECT_EQ(Health(0), 0);
}

// The copy begins play hidden and not owned, is switched on when its replica attaches, takes each batch's
// values and runs a notify function (without parameters) once per batch that holds its variable.
TEST_F(NolvaReplicatorComponentTest, ARemoteCopyIsEnabledOnSyncBeginAndTakesEachBatch)
{
    Meet();
    const auto Owned = ShareTank();
    ASSERT_TRUE(PumpUntil([&] { return CopyOf(Owned->GetInstanceId()) != nullptr; }));
    FNolvaNetworkObject* Object = CopyOf(Owned->GetInstanceId());
    AActor* Copy = Object->GetActor();
    ASSERT_TRUE(IsValid(Copy));
    UNolvaReplicatorComponent* Replicator = ReplicatorOf(Copy);
    EXPECT_EQ(Replicator->GetNetworkObject().get(), Object);
    EXPECT_EQ(TankBeginPlays(), std::vector<std::string>{"begin hidden=1 owner=0"});
    EXPECT_EQ(Events->Events, (std::vector<std::string>{"OnInit hidden=1", "OnSyncBegin hidden=1"}));
    EXPECT_FALSE(Copy->IsHidden());
    EXPECT_TRUE(Copy->IsActorTickEnabled());
    EXPECT_TRUE(Copy->GetActorEnableCollision());
    EXPECT_TRUE(Copy->ActorHasTag(NolvaSDKTables::RemoteObjectTag));
    EXPECT_FALSE(Replicator->GetIsOwner());
    EXPECT_TRUE(Replicator->GetIsReplicating());
    EXPECT_FALSE(Replicator->GetIsOwnerAndReplicating());
    EXPECT_EQ(IntOf(Copy, TEXT("Health")), 7);
    EXPECT_EQ(LabelOf(Copy), "first");
    EXPECT_EQ(IntOf(Copy, TEXT("Ammo")), 3);
    // "OnRep_Ammo" takes a parameter: never called.
    EXPECT_EQ(TankNotifies(), std::vector<std::string>{"OnRep_Label first"});

    SendFromOther({{0, ToObject(8)}});
    ASSERT_TRUE(PumpUntil([&] { return IntOf(Copy, TEXT("Health")) == 8; }));
    EXPECT_EQ(TankNotifies().size(), 1u);

    SendFromOther({{0, ToObject(9)}, {1, ToObject(std::string("second"))}, {2, ToObject(4)}});
    ASSERT_TRUE(PumpUntil([&] { return LabelOf(Copy) == "second"; }));
    EXPECT_EQ(IntOf(Copy, TEXT("Health")), 9);
    // After the whole batch is in place, once.
    EXPECT_EQ(TankNotifies(), (std::vector<std::string>{"OnRep_Label first", "OnRep_Label second"}));

    // The owner's delete destroys the copy, after OnDestroy.
    const int64 Id = Owned->GetInstanceId();
    Owned->EndPlay(true);
    ASSERT_TRUE(PumpUntil([&] { return CopyOf(Id) == nullptr; }));
    EXPECT_EQ(Events->Events.back(), "OnDestroy hidden=0");
    EXPECT_FALSE(IsValid(Copy));
    Game->CollectGarbage();
}

// When the owner leaves, the replica passes to the facade's member: the copy receives ownership, and its
// owner uid names the new owner.
TEST_F(NolvaReplicatorComponentTest, OwnershipPassesToTheCopyWhenItsOwnerLeaves)
{
    Meet();
    const auto Owned = ShareTank();
    const int64 Id = Owned->GetInstanceId();
    ASSERT_TRUE(PumpUntil([&] { return CopyOf(Id) != nullptr; }));
    UNolvaReplicatorComponent* Replicator = ReplicatorOf(CopyOf(Id)->GetActor());
    EXPECT_TRUE(SameUid(Replicator->GetNetworkObject()->GetOwnerUid(), Owned->GetOwnerUid()));
    EXPECT_FALSE(SameUid(Replicator->GetNetworkObject()->GetOwnerUid(), OwnUid()));

    OtherConnection->Close();
    ASSERT_TRUE(PumpUntil([&] { return Replicator->GetIsOwner(); }));
    EXPECT_EQ(Events->Events.back(), "OnOwnershipReceived hidden=0");
    EXPECT_TRUE(Replicator->GetIsOwnerAndReplicating());
    EXPECT_TRUE(SameUid(Replicator->GetNetworkObject()->GetOwnerUid(), OwnUid()));
    EXPECT_EQ(CopyOf(Id), Replicator->GetNetworkObject().get());

    // The new owner sends its variables: the room server's replica takes them.
    AActor* Copy = CopyOf(Id)->GetActor();
    Replicator->SetTicksPerSecond(100);
    SetInt(Copy, TEXT("Health"), 55);
    const int32 Key = nolva::net::object::SuperFastHash("BP_Tank_C.Health");
    auto Stored = [&]() -> int32
    {
        const auto* Record = Server->GetReplicas().Find(Id);
        std::shared_ptr<nolva::net::object::Object> Value;
        if (Record == nullptr || !Record->properties.count(Key) ||
            !nolva::devserver::replica_wire::DecodeWhole(Record->properties.at(Key), Value))
            return -1;
        const auto* Number = dynamic_cast<const nolva::net::object::Int32Number*>(Value.get());
        return Number != nullptr ? Number->m_value : -1;
    };
    ASSERT_TRUE(PumpUntil([&] { return Stored() == 55; }));
}

// The room server's culling reaches the copy: hidden and inert while culled, switched on again after.
TEST_F(NolvaReplicatorComponentTest, ACulledCopyIsSwitchedOffUntilCullingEnds)
{
    Meet();
    const auto Owned = ShareTank(true);
    const int64 Id = Owned->GetInstanceId();
    ASSERT_TRUE(PumpUntil([&] { return CopyOf(Id) != nullptr; }));
    AActor* Copy = CopyOf(Id)->GetActor();
    ASSERT_FALSE(Copy->IsHidden());

    ASSERT_TRUE(Server->GetReplicas().SetCulled(Id, *OwnUid(), true));
    ASSERT_TRUE(PumpUntil([&] { return Copy->IsHidden(); }));
    EXPECT_FALSE(Copy->IsActorTickEnabled());
    EXPECT_FALSE(Copy->GetActorEnableCollision());

    ASSERT_TRUE(Server->GetReplicas().SetCulled(Id, *OwnUid(), false));
    ASSERT_TRUE(PumpUntil([&] { return !Copy->IsHidden(); }));
    EXPECT_TRUE(Copy->IsActorTickEnabled());
    EXPECT_TRUE(Copy->GetActorEnableCollision());
}

// After its room is left, a local actor keeps its network object and takes no part in the next room of its
// channel.
TEST_F(NolvaReplicatorComponentTest, ALocalActorStaysWithTheFirstRoomOfItsChannel)
{
    Meet();
    AActor* Tank = World()->SpawnActor(TankClass());
    UNolvaReplicatorComponent* Replicator = ReplicatorOf(Tank);
    // Leaving reports each replica of the room deleted, the tank's too; being owned, it must stay anyway.
    Replicator->ShouldReceiveDestroyEvents = true;
    ASSERT_TRUE(PumpUntil([&] { return Replicator->GetIsReplicating(); }));
    const auto First = Replicator->GetNetworkObject();

    bool bLeft = false;
    Facade->GetRoomContext(Channel)->Leave([&](auto) { bLeft = true; }, nullptr, {});
    ASSERT_TRUE(PumpUntil([&] { return bLeft && Facade->GetRoomContext(Channel) == nullptr; }));
    FRoomContextPtr Next;
    Connection->CreateRoom({}, {}, false, [&](FRoomContextPtr Made) { Next = Made; }, nullptr, {});
    ASSERT_TRUE(PumpUntil([&] { return Next != nullptr; }));
    ASSERT_TRUE(Facade->TryAddRoomContext(Channel, Next));
    TickFrames(5);
    EXPECT_EQ(Replicator->GetNetworkObject(), First);
    EXPECT_EQ(Next->GetNetworkObjectManager()->GetPendingCount(), 0u);
    EXPECT_TRUE(Next->GetNetworkObjectManager()->GetNetworkObjects().empty());
    EXPECT_TRUE(IsValid(Tank));
    // OnInit ran inside the replicator's begin play, before the Blueprint's bound its events.
    EXPECT_EQ(Events->Events, std::vector<std::string>{"OnSyncBegin hidden=0"});
}

// An actor that began play under a stopped facade ends play under the next one: the open-listener id it
// removes carries the old facade's generation and leaves the new facade's listeners alone.
TEST_F(NolvaReplicatorComponentTest, AnActorOfAStoppedFacadeRemovesNoListenerOfTheNextOne)
{
    ASSERT_NE(Initialize(), nullptr);
    AActor* Old = World()->SpawnActor(TankClass());
    Library::StopNolvaNetwork(World());
    ASSERT_EQ(GetNetworkFacadeInstance(), nullptr);
    Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    AActor* Tank = World()->SpawnActor(TankClass());
    Old->Destroy();

    Meet();
    EXPECT_NE(ReplicatorOf(Tank)->GetNetworkObject(), nullptr);
}

// A member that may not instantiate the type loses the actor; a listed class without a replicator is left
// alone.
TEST_F(NolvaReplicatorComponentTest, AnActorThatMayNotBeInstantiatedIsDestroyed)
{
    Meet();
    const FTransform Transform;
    FActorSpawnParameters Parameters;
    Parameters.bDeferConstruction = true;
    AActor* Tank = World()->SpawnActor(TankClass(), &Transform, Parameters);
    ASSERT_NE(Tank, nullptr);
    ReplicatorOf(Tank)->InstantiableBy = EInstantiableBy::Unknown;
    {
        const nolva::platform::engine::FLogCapture Log;
        Tank->FinishSpawning(Transform);
        // Destroyed from its replicator's begin play, which is no routing fault.
        EXPECT_EQ(Log.CountContaining(TEXT("failed to route")), 0);
    }
    EXPECT_FALSE(IsValid(Tank));
    EXPECT_EQ(Manager()->GetPendingCount(), 0u);

    AActor* Rocky = World()->SpawnActor(RockyClass());
    EXPECT_TRUE(IsValid(Rocky));
    Game->CollectGarbage();
}

// A copy of a listed class without a replicator is destroyed as soon as it is spawned, and the manager
// keeps no object for its replica.
TEST_F(NolvaReplicatorComponentTest, ACopyWithoutAReplicatorIsDestroyed)
{
    Meet();
    auto Object = std::make_shared<TestNetworkObject>(2, OtherLog);
    OtherContext->GetNetworkObjectManager()->CreateNetworkObject(Object);
    Objects.push_back(Object);
    ASSERT_TRUE(PumpUntil([&] { return RockyActors().size() == 1 && Object->GetReplica() != nullptr; }));
    EXPECT_FALSE(RockyActors()[0].IsValid());
    EXPECT_EQ(Manager()->FindByInstanceId(Object->GetInstanceId()), nullptr);
    Game->CollectGarbage();
}

// The type id is the class path's in the game types, read at registration; an actor loaded with its level
// keeps the one it was saved with, and without a facade there is none.
TEST_F(NolvaReplicatorComponentTest, TheTypeIdComesFromTheGameTypesOfTheClassPath)
{
    AActor* Early = World()->SpawnActor(TankClass());
    EXPECT_EQ(ReplicatorOf(Early)->TypeId, -1);
    Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    struct Case
    {
        const char* Name;
        AActor* Actor;
        int32 TypeId;
    } Cases[] = {
        {"spawned", World()->SpawnActor(TankClass()), TankType},
        {"loaded", nolva::platform::engine::SpawnLoadedActor(World(), TankClass()), -1},
        {"not listed", World()->SpawnActor(ConvoyClass()), -1},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        ASSERT_NE(C.Actor, nullptr);
        EXPECT_EQ(ReplicatorOf(C.Actor)->TypeId, C.TypeId);
    }
}

// The replicated variables of the actor and of its child actors, in that order; none when the actor does
// not register them.
TEST_F(NolvaReplicatorComponentTest, ChildActorsAddTheirReplicatedVariables)
{
    AGameTypesParent::ChildClass() = TrailerClass();
    AActor* Convoy = World()->SpawnActor(ConvoyClass());
    const FTransform Transform;
    FActorSpawnParameters Parameters;
    Parameters.bDeferConstruction = true;
    AActor* Quiet = World()->SpawnActor(ConvoyClass(), &Transform, Parameters);
    ReplicatorOf(Quiet)->AutoRegisterProperties = false;
    Quiet->FinishSpawning(Transform);
    AGameTypesParent::ChildClass() = nullptr;
    EXPECT_EQ(PropertyNames(ReplicatorOf(Convoy)),
              (std::vector<std::string>{"BP_Convoy_C.Speed", "BP_Trailer_C.Load"}));
    EXPECT_TRUE(PropertyNames(ReplicatorOf(Quiet)).empty());
}

// Groups added before there is a network object wait, in order; one removed meanwhile never reaches it.
TEST_F(NolvaReplicatorComponentTest, PendingSyncGroupsAttachAfterThePropertyGroupInOrder)
{
    AActor* Tank = World()->SpawnActor(TankClass());
    UNolvaReplicatorComponent* Replicator = ReplicatorOf(Tank);
    const std::shared_ptr<SyncGroup> A = std::make_shared<ManualSyncGroup>();
    const std::shared_ptr<SyncGroup> B = std::make_shared<ManualSyncGroup>();
    const std::shared_ptr<SyncGroup> C = std::make_shared<ManualSyncGroup>();
    Replicator->AddSyncGroup(A);
    Replicator->AddSyncGroup(B);
    Replicator->AddSyncGroup(A);
    Replicator->RemoveSyncGroup(A);
    Replicator->RemoveSyncGroup(C); // not there: nothing
    EXPECT_EQ(Replicator->GetPendingSyncGroupCount(), 2);

    const auto Object = Replicator->CreateRemoteNetworkObject();
    const std::vector<std::shared_ptr<SyncGroup>> Expected{Replicator->GetPropertySyncGroup(), B, A};
    EXPECT_EQ(Object->GetSyncGroups(), Expected);
    EXPECT_EQ(Replicator->GetPendingSyncGroupCount(), 0);
    Replicator->AddSyncGroup(C);
    Replicator->RemoveSyncGroup(B);
    EXPECT_EQ(Object->GetSyncGroups(),
              (std::vector<std::shared_ptr<SyncGroup>>{Replicator->GetPropertySyncGroup(), A, C}));
}

// The settings come from the actor's replicator while it lives; a collected actor leaves the defaults and a
// delete that only raises the deletion (the object holds the actor weakly, so this reads no freed memory).
TEST_F(NolvaReplicatorComponentTest, ANetworkObjectAnswersFromItsReplicatorAndDefaultsOnceTheActorIsGone)
{
    AActor* Tank = World()->SpawnActor(TankClass());
    UNolvaReplicatorComponent* Replicator = ReplicatorOf(Tank);
    Replicator->TypeId = 9;
    Replicator->ShouldReceiveDestroyEvents = false;
    Replicator->InstantiableBy = EInstantiableBy::RoomOwner;
    Replicator->ConnectionClosedBehaviour = EConnectionClosedBehaviour::ChangeOwnership;
    Replicator->CullableReplica = true;
    Replicator->MainReplica = true;
    const auto Object = std::make_shared<FNolvaNetworkObject>(5, Tank);
    struct Answers
    {
        int32 Type;
        bool DestroyEvents;
        int32 InstantiableBy;
        int32 ConnectionClosed;
        bool Cullable;
        bool Main;
        bool operator==(const Answers&) const = default;
    };
    auto Read = [&]
    {
        return Answers{Object->GetObjectType(),     Object->ShouldReceiveDestroyEvents(),
                       Object->GetInstantiableBy(), Object->GetConnectionClosedBehaviour(),
                       Object->IsCullable(),        Object->IsMainReplica()};
    };
    EXPECT_EQ(Read(), (Answers{9, false, 8, 2, true, true}));
    EXPECT_EQ(Object->GetReplicaFlags(), 10);

    // Culling switches the actor off and on, with or without a replicator.
    Object->OnCulled();
    EXPECT_TRUE(Tank->IsHidden());
    EXPECT_FALSE(Tank->IsActorTickEnabled());
    Object->OnCullingEnd();
    EXPECT_FALSE(Tank->IsHidden());
    EXPECT_TRUE(Tank->IsActorTickEnabled());

    Tank->Destroy();
    Game->CollectGarbage();
    EXPECT_EQ(Object->GetActor(), nullptr);
    EXPECT_EQ(Read(), (Answers{5, true, 4, 1, false, false}));
    Object->OnCulled();
    Object->OnCullingEnd();
    std::vector<bool> Deleted;
    Object->AddDeleteListener([&](std::shared_ptr<nolva::client::ingame::object::NetworkObject>,
                                  bool Destroyed) { Deleted.push_back(Destroyed); });
    Object->Initialize();
    Object->OnSyncBegin();
    Object->OnDelete();
    EXPECT_EQ(Deleted, std::vector<bool>{true});
    EXPECT_TRUE(Events->Events.empty());
}

} // namespace
