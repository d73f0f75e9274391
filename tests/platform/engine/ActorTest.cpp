// Deferred spawning, spawn transforms, the actor's flags and tags, and the Blueprint events of the life
// cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Components/SceneComponent.h"
#include "Containers/StringConv.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "nolva/platform/engine/Reflection.h"
#include "nolva/platform/engine/SpawnHooks.h"

using nolva::platform::engine::test::Events;
using nolva::platform::engine::test::Record;

namespace {}  // namespace

// Records what its owner looks like when it registers and begins play, so a test sees the caller's changes
// between a deferred spawn and FinishSpawning arrive in time.
class UWatchingComponent : public USceneComponent {
  GENERATED_BODY()
 public:
  // An entry in the log is the step, the words from Look and then the object's name, for example
  // "register tagged hidden Watcher".
  void OnRegister() override { Record(this, "register" + Look()); }
  void BeginPlay() override {
    USceneComponent::BeginPlay();
    Record(this, "begin" + Look());
  }
  // The words come in a fixed order, each with a leading space, and just for what differs from a
  // fresh actor. A plain one adds nothing and gives "register Watcher".
  std::string Look() const {
    const AActor* Actor = GetOwner();
    std::string Text;
    // FName compares without regard to case, so the tag "marked" added by the test is found here.
    if (Actor->ActorHasTag(FName(u"Marked"))) Text += " tagged";
    if (Actor->IsHidden()) Text += " hidden";
    if (!Actor->GetActorEnableCollision()) Text += " nocollision";
    if (!Actor->IsActorTickEnabled()) Text += " notick";
    if (Actor->HasAnyFlags(RF_WasLoaded)) Text += " loaded";
    return Text;
  }
};

// Blueprint events registered as the engine's generated classes have them; the component's are its own.
class UEventComponent : public UActorComponent {
  GENERATED_BODY()
 public:
  void ReceiveBeginPlay() { Record(this, "bp-begin"); }
  // The reason is logged as its number: 0 when the actor is destroyed, 1 when the level changes.
  void ReceiveEndPlay(uint8 Reason) { Record(this, "bp-end(" + std::to_string(Reason) + ")"); }
};

class AEventActor : public AActor {
  GENERATED_BODY()
 public:
  AEventActor() {
    // No root is set here, so the first scene component becomes the root, which is this one.
    // UEventComponent is not a scene component and cannot take that place.
    Watcher = CreateDefaultSubobject<UWatchingComponent>(FName(u"Watcher"));
    Events = CreateDefaultSubobject<UEventComponent>(FName(u"Events"));
  }
  void ReceiveBeginPlay() { Record(this, "bp-begin"); }
  void ReceiveEndPlay(uint8 Reason) { Record(this, "bp-end(" + std::to_string(Reason) + ")"); }
  void UserConstructionScript() { Record(this, "construct"); }
  void PostInitializeComponents() override { Record(this, "postinit"); }
  UWatchingComponent* Watcher = nullptr;
  // Inside the class this name hides the function Events() that returns the log, so the methods
  // write through Record.
  UEventComponent* Events = nullptr;

 protected:
  void BeginPlay() override {
    // Recorded before the call to the parent, because that call starts the components and then
    // sends the Blueprint events. The log therefore shows the actor's "begin" ahead of theirs.
    Record(this, "begin");
    AActor::BeginPlay();
  }
};

// Its root is the second scene component, chosen in the constructor.
class AChosenRootActor : public AActor {
  GENERATED_BODY()
 public:
  // Root is created second and assigned explicitly, which tells a chosen root apart from the
  // default of the first scene component. Its scale of 2 gives the scale tests something to
  // multiply or override.
  AChosenRootActor() {
    Other = CreateDefaultSubobject<USceneComponent>(FName(u"Other"));
    Root = CreateDefaultSubobject<USceneComponent>(FName(u"Root"));
    Root->SetWorldScale3D(FVector(2, 2, 2));
    RootComponent = Root;
  }
  USceneComponent* Other = nullptr;
  USceneComponent* Root = nullptr;
};

// It has no components and so no root, which makes it an actor without a place in the world.
class APlainActor : public AActor {
  GENERATED_BODY()
};

// ReceiveBeginPlay takes no parameter; one that does cannot be called.
class AMisdeclaredActor : public AActor {
  GENERATED_BODY()
 public:
  void ReceiveBeginPlay(FString) {}
};

IMPLEMENT_NOLVA_CLASS(UWatchingComponent, USceneComponent, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(UEventComponent, UActorComponent, "/Script/EngineTest", [](auto& C) {
  // These events are plain methods and override nothing. The name registered here is how the
  // engine finds them, so it must match the event's name exactly, and a method left out would not
  // be called.
  C.Function(TEXT("ReceiveBeginPlay"), &UEventComponent::ReceiveBeginPlay, {});
  C.Function(TEXT("ReceiveEndPlay"), &UEventComponent::ReceiveEndPlay, {TEXT("EndPlayReason")});
})
IMPLEMENT_NOLVA_CLASS(AEventActor, AActor, "/Script/EngineTest", [](auto& C) {
  C.Property(TEXT("Watcher"), &AEventActor::Watcher);
  C.Property(TEXT("Events"), &AEventActor::Events);
  C.Function(TEXT("ReceiveBeginPlay"), &AEventActor::ReceiveBeginPlay, {});
  C.Function(TEXT("ReceiveEndPlay"), &AEventActor::ReceiveEndPlay, {TEXT("EndPlayReason")});
  C.Function(TEXT("UserConstructionScript"), &AEventActor::UserConstructionScript, {});
})
IMPLEMENT_NOLVA_CLASS(AChosenRootActor, AActor, "/Script/EngineTest", [](auto& C) {
  C.Property(TEXT("Other"), &AChosenRootActor::Other);
  C.Property(TEXT("Root"), &AChosenRootActor::Root);
})
IMPLEMENT_NOLVA_CLASS(APlainActor, AActor, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(AMisdeclaredActor, AActor, "/Script/EngineTest", [](auto& C) {
  // The registration itself is accepted. The parameter matters when the event is called.
  C.Function(TEXT("ReceiveBeginPlay"), &AMisdeclaredActor::ReceiveBeginPlay, {TEXT("Text")});
})

namespace {

using nolva::platform::engine::FailNextSpawn;
using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::SpawnLoadedActor;
using nolva::platform::engine::test::FTestProject;
using nolva::platform::engine::test::WithoutPlugin;

class ActorTest : public ::testing::Test {
 protected:
  // The log is shared by all tests in the program, so each one starts by emptying it.
  void SetUp() override { Events().clear(); }
  // A deferred spawn returns after the constructor has run and the root has been placed, but
  // before components register and before any event. The caller may change the actor in between
  // and completes it with FinishSpawning.
  AEventActor* SpawnDeferred(UWorld* World, const FTransform& Transform, const TCHAR* Name = u"Deferred") {
    FActorSpawnParameters Parameters;
    Parameters.Name = FName(Name);
    Parameters.bDeferConstruction = true;
    return World->SpawnActor<AEventActor>(AEventActor::StaticClass(), Transform, Parameters);
  }
  // Must stay above Game, whose initialiser asks it for the project directory.
  FTestProject Project;
  FHeadlessGame Game{Project.Dir(), WithoutPlugin()};
};

TEST_F(ActorTest, DeferredSpawnFinishesWithTheCallersChangesInPlace) {
  UWorld* World = Game.StartWorld();
  AEventActor* Actor = SpawnDeferred(World, FTransform(FVector(1, 2, 3)));
  ASSERT_NE(Actor, nullptr);
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(Actor->IsActorInitialized());
  EXPECT_EQ(Actor->GetRootComponent(), Actor->Watcher);    // the first scene component
  EXPECT_EQ(Actor->GetActorLocation(), FVector(1, 2, 3));  // the root is placed at the spawn
  // These four changes fall between the spawn and its end. The component must already see them
  // when it registers, which is why its first log entry lists all four words.
  Actor->Tags.Add(FName(u"marked"));
  Actor->SetActorHiddenInGame(true);
  Actor->SetActorEnableCollision(false);
  Actor->SetActorTickEnabled(false);

  // This transform replaces the one given at the spawn: the actor moves from (1, 2, 3) to (4, 5,
  // 6) and turns by 90 degrees.
  Actor->FinishSpawning(FTransform(FRotator(0, 90, 0), FVector(4, 5, 6)));
  // The world is already playing, so finishing the spawn also begins play in the same call. The
  // component registers before the construction script, and its Blueprint event comes before the
  // actor's.
  const std::vector<std::string> Expected = {
      "register tagged hidden nocollision notick Watcher", "construct Deferred", "postinit Deferred", "begin Deferred",
      "begin tagged hidden nocollision notick Watcher",    "bp-begin Events",    "bp-begin Deferred"};
  EXPECT_EQ(Events(), Expected);
  EXPECT_TRUE(Actor->IsActorInitialized());
  EXPECT_EQ(Actor->GetActorLocation(), FVector(4, 5, 6));
  EXPECT_NEAR(Actor->GetActorRotation().Yaw, 90.0, 1e-9);
  // A spawn can be finished once; a second call is a fatal error.
  EXPECT_ENGINE_FATAL(Actor->FinishSpawning(FTransform::Identity), "whose spawn is finished");

  Events().clear();
  Actor->Destroy();
  const std::vector<std::string> Ended = {"bp-end(0) Events", "bp-end(0) Deferred"};  // Destroyed
  EXPECT_EQ(Events(), Ended);
}

TEST_F(ActorTest, DeferredSpawnsBeforePlayBeginWithTheWorldAndEventsCarryTheReason) {
  AEventActor* Finished = nullptr;
  AEventActor* Unfinished = nullptr;
  // The callback runs before the world begins play, so finishing the spawn stops after "postinit"
  // and the begin events wait for the world.
  Game.StartWorld([&](UWorld& World) {
    Finished = SpawnDeferred(&World, FTransform::Identity);
    Unfinished = SpawnDeferred(&World, FTransform::Identity, u"Unfinished");
    Finished->FinishSpawning(FTransform::Identity, true);
    const std::vector<std::string> BeforePlay = {"register Watcher", "construct Deferred", "postinit Deferred"};
    EXPECT_EQ(Events(), BeforePlay);
    // Emptied so that the next comparison sees just what the start of play adds.
    Events().clear();
  });
  const std::vector<std::string> Begun = {"begin Deferred", "begin Watcher", "bp-begin Events", "bp-begin Deferred"};
  EXPECT_EQ(Events(), Begun);  // the unfinished one does not begin play
  EXPECT_FALSE(Unfinished->HasActorBegunPlay());
  Events().clear();
  Game.ChangeLevel();
  // The unfinished actor did not begin play, so the level change sends it no end event.
  const std::vector<std::string> Ended = {"bp-end(1) Events", "bp-end(1) Deferred"};  // LevelTransition
  EXPECT_EQ(Events(), Ended);
}

TEST_F(ActorTest, SpawnTransformsMeetTheRootsScale) {
  struct Case {
    const char* Name;
    ESpawnActorScaleMethod Method;
    bool bDeferred;
    FVector ExpectedScale;
  };
  // The root's own scale is (2, 2, 2) and the spawn asks for (3, 1, 0.5). Multiplying gives (6, 2,
  // 1), while overriding keeps (3, 1, 0.5).
  const Case Cases[] = {
      {"multiply", ESpawnActorScaleMethod::MultiplyWithRoot, false, FVector(6, 2, 1)},
      {"override", ESpawnActorScaleMethod::OverrideRootScale, false, FVector(3, 1, 0.5)},
      {"runtime default multiplies", ESpawnActorScaleMethod::SelectDefaultAtRuntime, false, FVector(6, 2, 1)},
      // FinishSpawning's own default overrides.
      {"deferred", ESpawnActorScaleMethod::MultiplyWithRoot, true, FVector(3, 1, 0.5)},
  };
  UWorld* World = Game.StartWorld();
  const FTransform Spawn(FRotator(0, 0, 0), FVector(10, 20, 30), FVector(3, 1, 0.5));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    FActorSpawnParameters Parameters;
    Parameters.TransformScaleMethod = C.Method;
    Parameters.bDeferConstruction = C.bDeferred;
    auto* Actor = World->SpawnActor<AChosenRootActor>(AChosenRootActor::StaticClass(), Spawn, Parameters);
    // The same transform is given again. The expected scale differs from the "multiply" case
    // although the method is the same, because this call decides the final scale.
    if (C.bDeferred) Actor->FinishSpawning(Spawn);
    EXPECT_EQ(Actor->GetRootComponent(), Actor->Root);
    EXPECT_EQ(Actor->GetActorLocation(), FVector(10, 20, 30));
    EXPECT_EQ(Actor->GetActorScale3D(), C.ExpectedScale);
    EXPECT_EQ(Actor->Other->GetComponentLocation(), FVector(0, 0, 0));  // not the root: left alone
  }

  // Without a root there is nothing to hold the spawn transform. Reads give the origin and a scale
  // of one, and an attempt to move the actor returns false.
  auto* Placeless = World->SpawnActor<APlainActor>(Spawn);
  EXPECT_EQ(Placeless->GetRootComponent(), nullptr);
  EXPECT_EQ(Placeless->GetActorLocation(), FVector(0, 0, 0));
  EXPECT_EQ(Placeless->GetActorScale3D(), FVector(1, 1, 1));
  EXPECT_FALSE(Placeless->SetActorLocation(FVector(1, 1, 1)));
  EXPECT_FALSE(Placeless->SetRootComponent(NewObject<USceneComponent>()));  // not its own component

  auto* Moved = World->SpawnActor<AChosenRootActor>();
  // Set by hand to show that the actor's velocity is read from its root component.
  Moved->Root->ComponentVelocity = FVector(7, 0, 0);
  EXPECT_TRUE(Moved->SetActorLocationAndRotation(FVector(1, 2, 3), FRotator(0, 45, 0), true));
  EXPECT_EQ(Moved->Root->GetComponentLocation(), FVector(1, 2, 3));
  EXPECT_NEAR(Moved->GetActorRotation().Yaw, 45.0, 1e-9);
  // The new scale replaces the root's (2, 2, 2) and is not multiplied with it.
  EXPECT_TRUE(Moved->SetActorScale3D(FVector(1, 1, 1)));
  EXPECT_EQ(Moved->GetActorScale3D(), FVector(1, 1, 1));
  EXPECT_EQ(Moved->GetVelocity(), FVector(7, 0, 0));
}

TEST_F(ActorTest, FailedAndLoadedSpawns) {
  UWorld* World = Game.StartWorld();
  // Makes the next spawn in this world return null. The failure is used up by that one spawn, as
  // the third spawn below shows.
  FailNextSpawn(World);
  EXPECT_EQ(World->SpawnActor<AEventActor>(), nullptr);
  EXPECT_TRUE(Events().empty());                   // nothing was made
  auto* Plain = World->SpawnActor<AEventActor>();  // only the one spawn fails
  ASSERT_NE(Plain, nullptr);
  EXPECT_FALSE(Plain->HasAnyFlags(RF_WasLoaded));

  // The same switch also applies to the loading path.
  FailNextSpawn(World);
  EXPECT_EQ(SpawnLoadedActor(World, AEventActor::StaticClass()), nullptr);
  // The spawn of Plain has filled the log, and the check below reads its first entry.
  Events().clear();
  auto* Loaded = Cast<AEventActor>(SpawnLoadedActor(World, AEventActor::StaticClass()));
  ASSERT_NE(Loaded, nullptr);
  EXPECT_TRUE(Loaded->HasAnyFlags(RF_WasLoaded));
  // The loaded flag must be set before the components register, so that they can already tell a
  // loaded actor from a spawned one.
  EXPECT_EQ(Events().front(), "register loaded Watcher");
  EXPECT_TRUE(Loaded->HasActorBegunPlay());
  EXPECT_EQ(SpawnLoadedActor(World, nullptr), nullptr);
}

TEST_F(ActorTest, TagsAndFlags) {
  UWorld* World = Game.StartWorld();
  auto* Actor = World->SpawnActor<APlainActor>();
  EXPECT_FALSE(Actor->IsHidden());
  EXPECT_TRUE(Actor->GetActorEnableCollision());
  EXPECT_TRUE(Actor->IsInputEnabled());
  EXPECT_EQ(Actor->AutoReceiveInput, EAutoReceiveInput::Disabled);
  Actor->DisableInput(nullptr);
  EXPECT_FALSE(Actor->IsInputEnabled());

  // The first and third tags are equal because case is ignored. "Door_1" is a different name:
  // FName keeps the trailing number apart and compares it too, so it matches neither "Door" nor
  // "Door_2".
  Actor->Tags = {FName(u"Door"), FName(u"Red"), FName(u"door"), FName(u"Door_1")};
  struct Case {
    const TCHAR* Tag;
    bool bHas;
  };
  const Case Cases[] = {{u"DOOR", true}, {u"Door_1", true}, {u"Door_2", false}, {u"Blue", false}, {u"None", false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(FTCHARToUTF8(C.Tag).Get());
    EXPECT_EQ(Actor->ActorHasTag(FName(C.Tag)), C.bHas);
  }
  // Both "Door" and "door" go, hence 2, while "Door_1" stays.
  EXPECT_EQ(Actor->Tags.Remove(FName(u"Door")), 2);  // every copy, in any case
  EXPECT_FALSE(Actor->ActorHasTag(FName(u"Door")));
  EXPECT_TRUE(Actor->ActorHasTag(FName(u"Door_1")));
}

TEST_F(ActorTest, AnEventThatCannotBeGivenItsParametersIsFatal) {
  UWorld* World = Game.StartWorld();
  // The world is already playing, so the spawn goes straight on to ReceiveBeginPlay. The engine
  // has no value for the declared parameter and stops with a message that names the event.
  EXPECT_ENGINE_FATAL(World->SpawnActor<AMisdeclaredActor>(), "ReceiveBeginPlay");
}

}  // namespace
