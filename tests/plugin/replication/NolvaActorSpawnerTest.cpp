// Remote copies made by the actor spawner with the stand-in's deferred spawning: the state a copy begins play
// in, the refusals, and the three manager operations through the seam the replicator component fills in
// (here a stand-in component and network object that record what they are asked).
#include "Replication/NolvaActorSpawner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameTypesTestContent.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaNetworkObject.h"
#include "ReplicatorSeamDouble.h"
#include "nolva/platform/engine/SpawnHooks.h"
#include "platform/engine/EngineTestSupport.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::test::FTestProject;
using FNetworkObjectPtr = FNolvaActorSpawner::FNetworkObjectPtr;

class NolvaActorSpawnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginPlays().clear();
        BegunActors().clear();
        SeamCalls().clear();
        Game.emplace(Project.Dir());
        Game->StartWorld();
    }
    void TearDown() override { Game.reset(); }
    FNolvaActorSpawner Spawner(UClass* Class, int32 TypeId = 9)
    {
        return FNolvaActorSpawner(TypeId, Game->GetGameInstance(), Class);
    }

    FTestProject Project;
    std::optional<FHeadlessGame> Game;
};

// The tag, the possession and the switches are in place before the copy begins play; physics goes after.
TEST_F(NolvaActorSpawnerTest, ACopyBeginsPlayTaggedHiddenAndInert)
{
    struct Case
    {
        const char* Name;
        UClass* Class;
        const char* BeginPlay;
    };
    const Case Cases[] = {
        {"actor", CrateClass(),
         "tags=NolvaRemoteObject,ActorUtil_DisabledVisibility,ActorUtil_DisabledTick,ActorUtil_"
         "DisabledCollision "
         "hidden=1 tick=0 collision=0 possessed=0"},
        // The local player would take this pawn over at begin play.
        {"pawn", WalkerClass(),
         "tags=NolvaRemoteObject,ActorUtil_DisabledVisibility,ActorUtil_DisabledTick,ActorUtil_"
         "DisabledCollision "
         "hidden=1 tick=0 collision=0 possessed=0"},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        BeginPlays().clear();
        FNolvaActorSpawner Made = Spawner(C.Class);
        AActor* Copy = Made.SpawnRemoteActor();
        ASSERT_NE(Copy, nullptr);
        EXPECT_EQ(Copy->GetClass(), C.Class);
        ASSERT_EQ(BeginPlays().size(), 1u);
        EXPECT_EQ(BeginPlays()[0],
                  "begin " + std::string(TCHAR_TO_UTF8(*Copy->GetName())) + " " + C.BeginPlay);
        EXPECT_TRUE(Copy->IsActorInitialized());
        EXPECT_TRUE(Copy->HasActorBegunPlay());
        EXPECT_TRUE(Copy->ActorHasTag(NolvaSDKTables::DisabledSimulatePhysicsTag) ==
                    C.Class->IsChildOf<AGameTypesActor>());
        if (auto* Actor = Cast<AGameTypesActor>(Copy))
        {
            EXPECT_FALSE(Actor->Body->IsSimulatingPhysics());
        }
        if (auto* Pawn = Cast<APawn>(Copy))
        {
            EXPECT_EQ(Pawn->AutoPossessPlayer, EAutoReceiveInput::Disabled);
            EXPECT_EQ(Pawn->AutoReceiveInput, EAutoReceiveInput::Disabled);
            EXPECT_EQ(Pawn->GetController(), nullptr);
        }
        EXPECT_EQ(Copy->GetActorLocation(), FVector::ZeroVector);
        EXPECT_EQ(Copy->GetActorScale3D(), FVector::OneVector);
    }
}

TEST_F(NolvaActorSpawnerTest, NoClassNoWorldOrARefusedSpawnMakeNothing)
{
    EXPECT_EQ(Spawner(nullptr).SpawnRemoteActor(), nullptr);
    nolva::platform::engine::FailNextSpawn(Game->GetWorld());
    EXPECT_EQ(Spawner(CrateClass()).SpawnRemoteActor(), nullptr);
    EXPECT_EQ(Spawner(UGameTypesReplicator::StaticClass()).SpawnRemoteActor(), nullptr); // not an actor
    FNolvaActorSpawner Orphan = Spawner(CrateClass());
    Game.reset(); // the game instance and its world are gone
    EXPECT_EQ(Orphan.SpawnRemoteActor(), nullptr);
    EXPECT_EQ(Orphan.CreateInstance(), nullptr);
    Game.emplace(Project.Dir());
    EXPECT_TRUE(BeginPlays().empty());
}

// Without a replicator nothing would ever switch the copy on or remove it: it is destroyed at once.
TEST_F(NolvaActorSpawnerTest, CreateInstanceWithoutAReplicatorDestroysTheCopy)
{
    struct Case
    {
        const char* Name;
        UClass* Class;
        bool bSeam;
        bool bMakesObjects;
        std::vector<std::string> Calls;
    };
    const Case Cases[] = {
        {"the seam empty", CrateClass(), false, true, {}},
        {"no replicator component", RockClass(), true, true, {}},
        {"no object made", CrateClass(), true, false, {"CreateRemoteNetworkObject"}},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        SeamCalls().clear();
        BeginPlays().clear();
        std::optional<FScopedSeam> Seam;
        if (C.bSeam)
            Seam.emplace(C.bMakesObjects);
        BegunActors().clear();
        FNolvaActorSpawner Made = Spawner(C.Class);
        EXPECT_EQ(Made.CreateInstance(), nullptr);
        EXPECT_EQ(SeamCalls(), C.Calls);
        ASSERT_EQ(BegunActors().size(), 1u); // it was spawned and began play
        AActor* Copy = BegunActors()[0].Get();
        EXPECT_EQ(Copy, nullptr); // and was destroyed
        Game->Tick(0.01f);
        Game->CollectGarbage();
    }
}

TEST_F(NolvaActorSpawnerTest, CreateInstanceReturnsTheReplicatorsObject)
{
    const FScopedSeam Seam;
    FNolvaActorSpawner Made = Spawner(CrateClass());
    const FNetworkObjectPtr Object = Made.CreateInstance();
    ASSERT_NE(Object, nullptr);
    EXPECT_EQ(SeamCalls(), std::vector<std::string>{"CreateRemoteNetworkObject"});
    AActor* Copy = static_cast<FRecordingObject*>(Object.get())->Actor.Get();
    ASSERT_TRUE(IsValid(Copy));
    EXPECT_TRUE(Copy->ActorHasTag(NolvaSDKTables::RemoteObjectTag));
    EXPECT_TRUE(Copy->IsHidden());
}

// Deferred: an object without an actor first; completing spawns the copy, binds both, then initialises.
TEST_F(NolvaActorSpawnerTest, DeferredInstancesAreCompletedWithACopy)
{
    {
        // The replicator's own seam: an engine network object of the type, without an actor yet.
        FNolvaActorSpawner Made = Spawner(CrateClass(), 12);
        const FNetworkObjectPtr Deferred = Made.CreateDeferredInstance();
        const auto* Engine = dynamic_cast<const FNolvaNetworkObject*>(Deferred.get());
        ASSERT_NE(Engine, nullptr);
        EXPECT_EQ(Engine->GetObjectType(), 12);
        EXPECT_EQ(Engine->GetActor(), nullptr);
    }
    const FScopedSeam Seam;
    FNolvaActorSpawner Made = Spawner(CrateClass(), 12);
    const FNetworkObjectPtr Object = Made.CreateDeferredInstance();
    ASSERT_NE(Object, nullptr);
    EXPECT_EQ(Object->GetObjectType(), 12);
    EXPECT_TRUE(BeginPlays().empty()); // nothing spawned yet
    Made.CompleteInstance(Object);
    EXPECT_EQ(SeamCalls(), (std::vector<std::string>{"CreateDeferredNetworkObject 12", "SetActorIfUnset",
                                                     "SetNetworkObject Replicator", "OnInit"}));
    ASSERT_EQ(BeginPlays().size(), 1u);
    AActor* Copy = static_cast<FRecordingObject*>(Object.get())->Actor.Get();
    ASSERT_TRUE(IsValid(Copy));
    EXPECT_TRUE(Copy->ActorHasTag(NolvaSDKTables::RemoteObjectTag));
    EXPECT_TRUE(Object->IsInitialized());

    // A class without a replicator: the copy goes, the object stays without an actor and uninitialised.
    SeamCalls().clear();
    FNolvaActorSpawner Rocks = Spawner(RockClass(), 13);
    const FNetworkObjectPtr Bare = Rocks.CreateDeferredInstance();
    Rocks.CompleteInstance(Bare);
    EXPECT_EQ(SeamCalls(), std::vector<std::string>{"CreateDeferredNetworkObject 13"});
    EXPECT_FALSE(static_cast<FRecordingObject*>(Bare.get())->Actor.IsValid());
    EXPECT_FALSE(Bare->IsInitialized());
    Rocks.CompleteInstance(nullptr); // nothing to complete
}

// Until the replicator component is registered, the lookup by class path finds none.
TEST_F(NolvaActorSpawnerTest, TheDefaultLookupFindsNoReplicatorUntilItsClassExists)
{
    AActor* Actor = Game->GetWorld()->SpawnActor(CrateClass());
    ASSERT_NE(Actor, nullptr);
    EXPECT_EQ(FNolvaReplicatorSeam::FindReplicatorByClassPath(Actor), nullptr);
    EXPECT_EQ(FNolvaReplicatorSeam::FindReplicatorByClassPath(nullptr), nullptr);
}

} // namespace
