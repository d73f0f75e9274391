// Switching actors off and on with tags that record what was switched off, handing a pawn to a default AI
// controller, and the property walks over an object and over an actor with its child actors.
#include "Replication/NolvaActorUtilities.h"

#include <optional>
#include <string>
#include <vector>

#include "AIController.h"
#include "GameFramework/PlayerController.h"
#include "GameTypesTestContent.h"
#include "NolvaSDKTables.h"
#include "UObject/UnrealType.h"
#include "platform/engine/EngineTestSupport.h"

namespace
{

using namespace nolva::plugin::test;
using namespace NolvaSDKTables;
using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::test::FTestProject;

// "hidden tick collision physics | tags".
std::string StateOf(AActor* Actor)
{
    // Cast gives null for a missing root or one that is no primitive, and both read as
    // "no-physics".
    auto* Root = Cast<UPrimitiveComponent>(Actor->GetRootComponent());
    std::string State = std::string(Actor->IsHidden() ? "hidden" : "shown") +
                        (Actor->IsActorTickEnabled() ? " tick" : " no-tick") +
                        (Actor->GetActorEnableCollision() ? " collision" : " no-collision") +
                        (Root != nullptr && Root->IsSimulatingPhysics() ? " physics" : " no-physics") + " |";
    // Tags follow in array order, each after a space, so an actor without tags ends in "|".
    for (const FName& Tag : Actor->Tags)
        State += " " + std::string(TCHAR_TO_UTF8(*Tag.ToString()));
    return State;
}

class NolvaActorUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game.emplace(Project.Dir());
        Game->StartWorld();
    }
    // The game goes before the project directory it was started from.
    void TearDown() override { Game.reset(); }
    AGameTypesActor* Spawn() { return Game->GetWorld()->SpawnActor<AGameTypesActor>(); }

    FTestProject Project;
    std::optional<FHeadlessGame> Game;
};

// Each case spawns a fresh actor, optionally prepares it, runs the steps in order and compares the
// whole state as one string. That way a switch that changed by accident fails the case too, not
// just the one under test.
TEST_F(NolvaActorUtilitiesTest, DisablingRecordsWhatItSwitchedOffAndEnablingUndoesExactlyThat)
{
    using FPrepare = void (*)(AActor*);
    using FStep = void (*)(AActor*);
    // Prepare may be null, which leaves the actor as spawned: shown, ticking, colliding and
    // simulating physics.
    struct Case
    {
        const char* Name;
        FPrepare Prepare;
        std::vector<FStep> Steps;
        const char* After;
    };
    // Off leaves physics alone; PhysicsOff is a separate step, and On undoes both.
    const FStep Off = &DisableActor;
    const FStep PhysicsOff = &DisableActorPhysics;
    const FStep On = &EnableActor;
    const Case Cases[] = {
        {"off",
         nullptr,
         {Off},
         "hidden no-tick no-collision physics | ActorUtil_DisabledVisibility ActorUtil_DisabledTick "
         "ActorUtil_DisabledCollision"},
        {"off twice",
         nullptr,
         {Off, Off},
         "hidden no-tick no-collision physics | ActorUtil_DisabledVisibility ActorUtil_DisabledTick "
         "ActorUtil_DisabledCollision"},
        {"physics off",
         nullptr,
         {PhysicsOff},
         "shown tick collision no-physics | ActorUtil_DisabledSimulatePhysics"},
        {"physics off twice",
         nullptr,
         {PhysicsOff, PhysicsOff},
         "shown tick collision no-physics | ActorUtil_DisabledSimulatePhysics"},
        {"off and on", nullptr, {Off, PhysicsOff, On}, "shown tick collision physics |"},
        {"on without tags",
         [](AActor* A)
         {
             // Hidden and not ticking, but with no tags to say the utilities did it, so enabling
             // must change nothing.
             A->SetActorHiddenInGame(true);
             A->SetActorTickEnabled(false);
         },
         {On},
         "hidden no-tick collision physics |"},
        {"already hidden stays hidden",
         [](AActor* A) { A->SetActorHiddenInGame(true); },
         {Off, On},
         "hidden tick collision physics |"},
        {"nothing on to switch off",
         [](AActor* A)
         {
             // With everything already off, disabling must add no tags; otherwise enabling would
             // later switch on things that were off from the start.
             A->SetActorHiddenInGame(true);
             A->SetActorTickEnabled(false);
             A->SetActorEnableCollision(false);
             Cast<AGameTypesActor>(A)->Body->SetSimulatePhysics(false);
         },
         {Off, PhysicsOff},
         "hidden no-tick no-collision no-physics |"},
        {"every copy of a tag goes",
         [](AActor* A)
         {
             // Two copies of the visibility tag surround an unrelated one. Enabling must show the
             // actor, remove both copies and leave "Kept".
             A->SetActorHiddenInGame(true);
             A->Tags.Add(DisabledVisibilityTag);
             A->Tags.Add(FName(TEXT("Kept")));
             A->Tags.Add(DisabledVisibilityTag);
         },
         {On},
         "shown tick collision physics | Kept"},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        AGameTypesActor* Actor = Spawn();
        if (C.Prepare != nullptr)
            C.Prepare(Actor);
        for (FStep Step : C.Steps)
            Step(Actor);
        EXPECT_EQ(StateOf(Actor), C.After);
    }
}

TEST_F(NolvaActorUtilitiesTest, PhysicsNeedsAPrimitiveRoot)
{
    // A root that is no primitive: nothing to switch off; a physics tag is still removed.
    AActor* Plain = Game->GetWorld()->SpawnActor<AGameTypesParent>();
    // Nothing was switched off, so no tag may be recorded.
    DisableActorPhysics(Plain);
    EXPECT_FALSE(Plain->ActorHasTag(DisabledSimulatePhysicsTag));
    Plain->Tags.Add(DisabledSimulatePhysicsTag);
    EnableActor(Plain);
    EXPECT_TRUE(Plain->Tags.IsEmpty());

    // The root changed to a non-primitive between disabling and enabling.
    AGameTypesActor* Actor = Spawn();
    DisableActorPhysics(Actor);
    auto* Scene = NewObject<USceneComponent>(Actor);
    // Enabling looks at the current root, which can no longer simulate. The tag still goes, and
    // the old Body stays without physics.
    Actor->SetRootComponent(Scene);
    EnableActor(Actor);
    EXPECT_FALSE(Actor->ActorHasTag(DisabledSimulatePhysicsTag));
    EXPECT_FALSE(Actor->Body->IsSimulatingPhysics());
}

TEST_F(NolvaActorUtilitiesTest, NullAndDestroyedActorsAreLeftAlone)
{
    // These calls have no result to compare; the test passes if they return.
    for (void (*Utility)(AActor*) :
         {&DisableActor, &DisableActorPhysics, &EnableActor, &DisablePlayerPossession, &MakeRemoteCharacter})
        Utility(nullptr);
    AGameTypesActor* Gone = Spawn();
    // Destroyed but not yet collected, so its tags can still be read below. An empty list shows
    // that nothing was recorded on it.
    Gone->Destroy();
    DisableActor(Gone);
    DisableActorPhysics(Gone);
    EXPECT_TRUE(Gone->Tags.IsEmpty());
    ForEachProperty(nullptr, true, [](UObject*, FProperty*) { return true; });
    ForEachPropertyWithChildActors(nullptr, true, [](UObject*, FProperty*) { return true; });
}

TEST_F(NolvaActorUtilitiesTest, PossessionIsSwitchedOffForPawnsOnly)
{
    FActorSpawnParameters Deferred;
    // Holds back begin play until FinishSpawning, leaving a gap in which possession can be
    // disabled. Without it the local player would already have the pawn.
    Deferred.bDeferConstruction = true;
    auto* Pawn = Game->GetWorld()->SpawnActor<AGameTypesPawn>(Deferred);
    DisablePlayerPossession(Pawn);
    EXPECT_EQ(Pawn->AutoPossessPlayer, EAutoReceiveInput::Disabled);
    EXPECT_EQ(Pawn->AutoReceiveInput, EAutoReceiveInput::Disabled);
    Pawn->FinishSpawning(FTransform::Identity);
    EXPECT_EQ(Pawn->GetController(), nullptr); // the local player did not take it

    AGameTypesActor* Actor = Spawn();
    // A non-pawn with the same input setting must keep it.
    Actor->AutoReceiveInput = EAutoReceiveInput::Player0;
    DisablePlayerPossession(Actor);
    EXPECT_EQ(Actor->AutoReceiveInput, EAutoReceiveInput::Player0);
}

TEST_F(NolvaActorUtilitiesTest, ARemoteCharacterGetsANewDefaultAiController)
{
    auto* Pawn = Game->GetWorld()->SpawnActor<AGameTypesPawn>(); // possessed by the local player
    APlayerController* Player = Game->GetWorld()->GetFirstPlayerController();
    ASSERT_EQ(Pawn->GetController(), Player);
    // A controller class that is no AAIController, to show that the pawn's own choice is
    // overridden.
    Pawn->AIControllerClass = AGameTypesController::StaticClass();
    MakeRemoteCharacter(Pawn);
    // The player controller is destroyed, not merely detached from the pawn.
    EXPECT_TRUE(Player->IsActorBeingDestroyed());
    auto* Controller = Cast<AAIController>(Pawn->GetController());
    ASSERT_NE(Controller, nullptr);
    // The expected class comes from the defaults of APawn, not from this pawn, whose setting was
    // changed above.
    EXPECT_EQ(Controller->GetClass(), GetDefault<APawn>()->AIControllerClass.Get());
    EXPECT_EQ(Controller->GetPawn(), Pawn);
    EXPECT_EQ(Pawn->AIControllerClass.Get(), AAIController::StaticClass());
    EXPECT_EQ(Pawn->AutoPossessAI, EAutoPossessAI::Spawned);

    MakeRemoteCharacter(Pawn); // again: the AI controller is replaced too
    EXPECT_TRUE(Controller->IsActorBeingDestroyed());
    EXPECT_NE(Pawn->GetController(), Controller);
    EXPECT_NE(Pawn->GetController(), nullptr);
}

// Returns the visited property names in order. The name is stored before the stop is decided, so
// StopAt itself is the last entry; a null StopAt walks to the end.
std::vector<std::string> Walk(UObject* Object, bool bIncludeSuper, const char* StopAt = nullptr)
{
    std::vector<std::string> Names;
    ForEachProperty(Object, bIncludeSuper,
                    [&](UObject* Visited, FProperty* Property)
                    {
                        // Every property must be reported with the object that was passed in.
                        EXPECT_EQ(Visited, Object);
                        Names.push_back(TCHAR_TO_UTF8(*Property->GetName()));
                        return StopAt == nullptr || Names.back() != StopAt;
                    });
    return Names;
}

TEST_F(NolvaActorUtilitiesTest, PropertyWalksGoFromTheClassUpAndLeaveDeprecatedOnesOut)
{
    AActor* Crate = Game->GetWorld()->SpawnActor(CrateClass());
    // Without the super classes only the Blueprint's own variables appear, and the component
    // variable counts as one of them.
    EXPECT_EQ(Walk(Crate, false), (std::vector<std::string>{"Score", "Label", "Replicator"}));
    const std::vector<std::string> All = Walk(Crate, true);
    // Blueprint class first, then AGameTypesActor, then AActor beginning with "Tags". Only this
    // prefix is compared, so further AActor properties do not matter.
    const std::vector<std::string> Start{"Score", "Label", "Replicator", "Body", "NativeCount", "Tags"};
    ASSERT_GE(All.size(), Start.size());
    EXPECT_EQ(std::vector<std::string>(All.begin(), All.begin() + Start.size()), Start);
    EXPECT_EQ(std::count(All.begin(), All.end(), "Old"), 0);
    // Returning false at "Label" ends the walk, so neither "Replicator" nor the super classes are
    // reached.
    EXPECT_EQ(Walk(Crate, true, "Label"), (std::vector<std::string>{"Score", "Label"}));
}

TEST_F(NolvaActorUtilitiesTest, ChildActorsAreWalkedAfterTheirParentAndAStopEndsOnlyOneActor)
{
    // Set before the spawn because the parent's constructor reads it, and cleared right after so
    // that parents spawned by other tests get no child actor.
    AGameTypesParent::ChildClass() = CrateClass();
    AActor* Parent = Game->GetWorld()->SpawnActor<AGameTypesParent>();
    AGameTypesParent::ChildClass() = nullptr;
    AActor* Child = static_cast<AGameTypesParent*>(Parent)->Child->GetChildActor();
    ASSERT_NE(Child, nullptr);
    std::vector<std::string> Seen;
    ForEachPropertyWithChildActors(Parent, false,
                                   [&](UObject* Object, FProperty* Property)
                                   {
                                       // Any object other than the parent is labelled as the
                                       // child.
                                       Seen.push_back((Object == Parent ? "parent." : "child.") +
                                                      std::string(TCHAR_TO_UTF8(*Property->GetName())));
                                       // Stops at the crate's first variable. The parent's only
                                       // own property, "Child", lets the walk go on to the child
                                       // actor, where "Score" ends it before "Label" and
                                       // "Replicator".
                                       return Property->GetName() != TEXT("Score");
                                   });
    EXPECT_EQ(Seen, (std::vector<std::string>{"parent.Child", "child.Score"}));
}

} // namespace
