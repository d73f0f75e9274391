/*
 * Checks the order in which a headless game drives worlds, actors and components through
 * registration, initialisation, play, ticking, destruction, level change and garbage collection.
 * The recording classes add a line to a shared event list from their overrides, and the tests
 * compare that list with a complete expected sequence. Because the list is shared, the fixture
 * clears it before each test and the tests clear it again between phases. A second group of
 * classes leaves out the base calls on purpose, to show that the engine reports it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Containers/StringConv.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "nolva/platform/engine/Reflection.h"

using nolva::platform::engine::test::Events;
using nolva::platform::engine::test::Record;

namespace {

// The text becomes part of the expected event lines, such as "end(Quit) A1", so changing a word
// here breaks those comparisons.
const char* ReasonText(EEndPlayReason::Type Reason) {
  switch (Reason) {
    case EEndPlayReason::Destroyed:
      return "Destroyed";
    case EEndPlayReason::LevelTransition:
      return "LevelTransition";
    case EEndPlayReason::Quit:
      return "Quit";
    default:
      return "other";
  }
}

}  // namespace

// Writes a line for each step of its life. The base calls in BeginPlay and EndPlay have to stay,
// because the engine logs an error for a component whose override does not reach them.
class UTickingComponent : public UActorComponent {
  GENERATED_BODY()
 public:
  UTickingComponent() {
    PrimaryComponentTick.bCanEverTick = true;
    // InitializeComponent is called only for components that ask for it; UQuietComponent clears
    // this flag and gets no "init" line.
    bWantsInitializeComponent = true;
  }
  void OnRegister() override { Record(this, "register"); }
  void InitializeComponent() override {
    UActorComponent::InitializeComponent();
    Record(this, "init");
  }
  void BeginPlay() override {
    UActorComponent::BeginPlay();
    Record(this, "begin");
  }
  void TickComponent(float, ELevelTick, FActorComponentTickFunction*) override { Record(this, "tick"); }
  void EndPlay(const EEndPlayReason::Type Reason) override {
    Record(this, std::string("end(") + ReasonText(Reason) + ")");
    UActorComponent::EndPlay(Reason);
  }
  void OnUnregister() override { Record(this, "unregister"); }
};

// Can never tick, whatever its tick flag says, and asks for no initialisation.
class UQuietComponent : public UTickingComponent {
  GENERATED_BODY()
 public:
  // Runs after the UTickingComponent constructor, so these assignments replace the flags set
  // there.
  UQuietComponent() {
    PrimaryComponentTick.bCanEverTick = false;
    bWantsInitializeComponent = false;
  }
};

// Keeps BeginPlay and EndPlay from reaching UActorComponent, which the engine reports as a failure
// to route. The flags and the other overrides come unchanged from the parent.
class URudeComponent : public UTickingComponent {
  GENERATED_BODY()
 public:
  void BeginPlay() override {}
  void EndPlay(const EEndPlayReason::Type) override {}
};

// The order in which the constructor creates the three components is the order in which they
// register, begin, tick and end. Quiet sits in the middle, so a step it does not take shows as
// First followed directly by Third.
class ARecordingActor : public AActor {
  GENERATED_BODY()
 public:
  ARecordingActor() {
    First = CreateDefaultSubobject<UTickingComponent>(FName(u"First"));
    Quiet = CreateDefaultSubobject<UQuietComponent>(FName(u"Quiet"));
    Third = CreateDefaultSubobject<UTickingComponent>(FName(u"Third"));
  }
  void PostInitializeComponents() override { Record(this, "postinit"); }
  void Tick(float) override {
    Record(this, "tick");
    // Runs after the "tick" line is recorded, so whatever the callback causes appears behind it in
    // the list. Actors without a callback just record.
    if (OnTick) OnTick(*this);
  }
  TFunction<void(ARecordingActor&)> OnTick;
  UTickingComponent* First = nullptr;
  UQuietComponent* Quiet = nullptr;
  UTickingComponent* Third = nullptr;

 protected:
  void BeginPlay() override {
    Record(this, "begin");
    // The base call is what begins the components. Recording ahead of it puts "begin A1" before
    // "begin First".
    AActor::BeginPlay();
  }
  void EndPlay(const EEndPlayReason::Type Reason) override {
    Record(this, std::string("end(") + ReasonText(Reason) + ")");
    // Recording before the base call keeps the actor's line ahead of those of its components.
    AActor::EndPlay(Reason);
  }
};

// Neither override reaches AActor, so Part is never begun and the errors name the actor itself.
class ARudeActor : public AActor {
  GENERATED_BODY()
 public:
  ARudeActor() { Part = CreateDefaultSubobject<URudeComponent>(FName(u"Part")); }
  URudeComponent* Part = nullptr;

 protected:
  void BeginPlay() override {}
  void EndPlay(const EEndPlayReason::Type) override {}
};

// Leaves the actor's own BeginPlay and EndPlay alone, so that errors logged for it can come only
// from its component.
class APoliteHost : public AActor {
  GENERATED_BODY()
 public:
  APoliteHost() { Part = CreateDefaultSubobject<URudeComponent>(FName(u"Part")); }
  URudeComponent* Part = nullptr;
};

// The pure virtual function makes the class impossible to instantiate, which lets a test check
// that spawning it returns null.
class AAbstractActor : public AActor {
  GENERATED_BODY()
 public:
  virtual void MustOverride() = 0;
};

// An object with no way to reach a world. It serves as collectable garbage and as the lookup
// argument that leads to no game instance.
class UKeptObject : public UObject {
  GENERATED_BODY()
};

// The second argument repeats the direct C++ base of each class, so the two have to be changed
// together.
IMPLEMENT_NOLVA_CLASS(UTickingComponent, UActorComponent, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(UQuietComponent, UTickingComponent, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(URudeComponent, UTickingComponent, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(ARecordingActor, AActor, "/Script/EngineTest", [](auto& C) {
  // Component pointers are listed by hand; a new one needs its own line here to be registered as a
  // property.
  C.Property(TEXT("First"), &ARecordingActor::First);
  C.Property(TEXT("Quiet"), &ARecordingActor::Quiet);
  C.Property(TEXT("Third"), &ARecordingActor::Third);
})
IMPLEMENT_NOLVA_CLASS(ARudeActor, AActor, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(APoliteHost, AActor, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(AAbstractActor, AActor, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(UKeptObject, UObject, "/Script/EngineTest")

namespace {

using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::FLogCapture;
using nolva::platform::engine::test::FTestProject;
using nolva::platform::engine::test::WithoutPlugin;

// Gives the actor a fixed name, since the name ends each of its event lines. Without one the
// engine generates a numbered name.
ARecordingActor* SpawnNamed(UWorld& World, const TCHAR* Name) {
  FActorSpawnParameters Parameters;
  Parameters.Name = FName(Name);
  return World.SpawnActor<ARecordingActor>(Parameters);
}

class WorldTest : public ::testing::Test {
 protected:
  // SetUp runs after the members are constructed, so anything recorded while the game started is
  // dropped as well.
  void SetUp() override { Events().clear(); }
  FTestProject Project;
  // Must stay below Project: members are built in declaration order and destroyed in reverse, so
  // the project exists before the game reads its directory and outlives the game.
  FHeadlessGame Game{Project.Dir(), WithoutPlugin()};
};

TEST_F(WorldTest, ActorsAndComponentsLiveThroughTheFrameInOrder) {
  // The delegate is static and outlives this test. The handle is kept to remove the lambda at the
  // end, or later tests would find extra "initialized" lines in their lists.
  FDelegateHandle Initialized = FWorldDelegates::OnWorldInitializedActors.AddLambda(
      [](const UWorld::FActorsInitializedParams& Params) { Record(Params.World, "initialized"); });
  // The callback runs before play begins, which gives a point where both actors exist but none has
  // begun.
  UWorld* World = Game.StartWorld([](UWorld& W) {
    SpawnNamed(W, u"A1");
    SpawnNamed(W, u"A2");
    EXPECT_FALSE(W.HasBegunPlay());
  });
  EXPECT_TRUE(World->HasBegunPlay());
  const std::string WorldName = FTCHARToUTF8(*World->GetName()).Get();
  // Each actor registers, initialises and finishes with "postinit" during its own spawn, before
  // the next one is made. Play begins only after the "initialized" broadcast, one actor with its
  // components at a time. Quiet has no "init" line but does begin.
  std::vector<std::string> Expected = {"register First",
                                       "register Quiet",
                                       "register Third",
                                       "init First",
                                       "init Third",
                                       "postinit A1",
                                       "register First",
                                       "register Quiet",
                                       "register Third",
                                       "init First",
                                       "init Third",
                                       "postinit A2",
                                       "initialized " + WorldName,
                                       "begin A1",
                                       "begin First",
                                       "begin Quiet",
                                       "begin Third",
                                       "begin A2",
                                       "begin First",
                                       "begin Quiet",
                                       "begin Third"};
  EXPECT_EQ(Events(), Expected);

  Events().clear();
  // std::to_string prints six decimals, so a delta of 0.5 is expected as "0.500000".
  World->OnTickDispatch().AddLambda([](float Delta) { Events().push_back("dispatch " + std::to_string(Delta)); });
  Game.Tick(0.5f);
  // The dispatch precedes every tick, and an actor ticks before its components. Quiet is missing
  // because it can never tick.
  Expected = {"dispatch 0.500000", "tick A1", "tick First", "tick Third", "tick A2", "tick First", "tick Third"};
  EXPECT_EQ(Events(), Expected);

  Events().clear();
  ARecordingActor* Late = SpawnNamed(*World, u"Late");  // a world that has begun play begins it at once
  Expected = {"register First", "register Quiet", "register Third", "init First",  "init Third",
              "postinit Late",  "begin Late",     "begin First",    "begin Quiet", "begin Third"};
  EXPECT_EQ(Events(), Expected);

  Events().clear();
  EXPECT_TRUE(Late->Destroy());
  // All four objects end play before the first component is unregistered.
  Expected = {"end(Destroyed) Late", "end(Destroyed) First", "end(Destroyed) Quiet", "end(Destroyed) Third",
              "unregister First",    "unregister Quiet",     "unregister Third"};
  EXPECT_EQ(Events(), Expected);
  // Reading Late is still possible here: Destroy marks the actor and its components invalid, and
  // no collection has run since to free them.
  EXPECT_TRUE(Late->IsActorBeingDestroyed());
  EXPECT_FALSE(IsValid(Late));
  EXPECT_FALSE(IsValid(Late->First));
  EXPECT_FALSE(Late->First->IsRegistered());
  Events().clear();
  EXPECT_TRUE(Late->Destroy());  // a second Destroy does nothing
  EXPECT_TRUE(Events().empty());

  Events().clear();
  Game.Shutdown();
  // Shutdown works in two passes over the world: A1 and A2 both end play before any component is
  // unregistered. Late adds nothing, as it ended when it was destroyed.
  Expected = {"end(Quit) A1",     "end(Quit) First",  "end(Quit) Quiet",  "end(Quit) Third",  "end(Quit) A2",
              "end(Quit) First",  "end(Quit) Quiet",  "end(Quit) Third",  "unregister First", "unregister Quiet",
              "unregister Third", "unregister First", "unregister Quiet", "unregister Third"};
  EXPECT_EQ(Events(), Expected);
  FWorldDelegates::OnWorldInitializedActors.Remove(Initialized);
}

TEST_F(WorldTest, TickRulesForSpawnsDestroysAndDisabledTicks) {
  UWorld* World = Game.StartWorld();
  ARecordingActor* A = SpawnNamed(*World, u"A");
  ARecordingActor* B = SpawnNamed(*World, u"B");
  ARecordingActor* C = SpawnNamed(*World, u"C");
  A->SetActorTickEnabled(false);  // its components still tick
  A->Third->SetComponentTickEnabled(false);
  // Has no effect, because bCanEverTick is false for Quiet; no "tick Quiet" line is expected in
  // either frame.
  B->Quiet->SetComponentTickEnabled(true);
  ARecordingActor* Spawned = nullptr;
  B->OnTick = [&](ARecordingActor& Self) {
    C->Destroy();                                                          // later in this frame: skipped from here
    if (Spawned == nullptr) Spawned = SpawnNamed(*Self.GetWorld(), u"D");  // ticks from the next frame
    // Clears itself so that it acts in one frame only; the second tick below expects a plain "tick
    // B".
    Self.OnTick = nullptr;
  };
  Events().clear();
  Game.Tick(0.25f);
  // A contributes just "tick First", since its own tick and that of Third are off. The work done
  // inside B's tick, ending C and bringing up D, is complete before B's components tick.
  std::vector<std::string> Expected = {"tick First",
                                       "tick B",
                                       "end(Destroyed) C",
                                       "end(Destroyed) First",
                                       "end(Destroyed) Quiet",
                                       "end(Destroyed) Third",
                                       "unregister First",
                                       "unregister Quiet",
                                       "unregister Third",
                                       "register First",
                                       "register Quiet",
                                       "register Third",
                                       "init First",
                                       "init Third",
                                       "postinit D",
                                       "begin D",
                                       "begin First",
                                       "begin Quiet",
                                       "begin Third",
                                       "tick First",
                                       "tick Third"};
  EXPECT_EQ(Events(), Expected);
  Events().clear();
  Game.Tick(0.5f);
  // The disabled ticks stay off, C is gone, and D now takes its turn after B.
  Expected = {"tick First", "tick B", "tick First", "tick Third", "tick D", "tick First", "tick Third"};
  EXPECT_EQ(Events(), Expected);
  // 0.25 and 0.5 have exact binary forms, so the sum is exactly 0.75.
  EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 0.75);
  EXPECT_EQ(Game.GetFrameCount(), 2);
}

TEST_F(WorldTest, ComponentsSpawnParametersAndRefusedSpawns) {
  UWorld* World = Game.StartWorld();
  ARecordingActor* Owner = SpawnNamed(*World, u"Owner");
  FActorSpawnParameters Parameters;
  Parameters.Owner = Owner;
  auto* Actor = World->SpawnActor<ARecordingActor>(Parameters);
  EXPECT_EQ(Actor->GetOwner(), Owner);
  EXPECT_EQ(Actor->GetWorld(), World);
  // No name was given, so the engine builds one from the class name without its leading A and a
  // number.
  EXPECT_TRUE(Actor->GetName().StartsWith(FString(u"RecordingActor_")));
  const TArray<UActorComponent*> Components = Actor->GetComponents().Array();
  ASSERT_EQ(Components.Num(), 3);
  EXPECT_EQ(Components[0], Actor->First);
  EXPECT_EQ(Components[1], Actor->Quiet);
  EXPECT_EQ(Components[2], Actor->Third);
  EXPECT_EQ(Actor->FindComponentByClass<UTickingComponent>(), Actor->First);  // first in creation order
  EXPECT_EQ(Actor->FindComponentByClass<UQuietComponent>(), Actor->Quiet);
  // A query for a base class matches derived components, so the widest query also stops at First.
  EXPECT_EQ(Actor->FindComponentByClass<UActorComponent>(), Actor->First);
  // Sharing the parent UTickingComponent is not enough: a sibling class does not match.
  EXPECT_EQ(Actor->FindComponentByClass<URudeComponent>(), nullptr);
  EXPECT_EQ(Actor->First->GetOwner(), Actor);
  EXPECT_TRUE(Actor->First->IsRegistered());
  EXPECT_TRUE(Actor->First->HasBeenInitialized());
  EXPECT_FALSE(Actor->Quiet->HasBeenInitialized());  // did not ask for it
  // Beginning play does not depend on having been initialised.
  EXPECT_TRUE(Actor->Quiet->HasBegunPlay());
  EXPECT_TRUE(Actor->HasActorBegunPlay());

  // Spawning returns null, not a fatal error, for a missing class, an abstract class and a class
  // that is not an actor.
  EXPECT_EQ(World->SpawnActor(nullptr), nullptr);
  EXPECT_EQ(World->SpawnActor(AAbstractActor::StaticClass()), nullptr);
  EXPECT_EQ(World->SpawnActor(UTickingComponent::StaticClass()), nullptr);
  FActorSpawnParameters Deferred;
  // This world has already begun play, so without the flag the spawn would register and begin the
  // actor at once.
  Deferred.bDeferConstruction = true;
  Events().clear();
  auto* Unfinished = World->SpawnActor<ARecordingActor>(Deferred);  // made, in the list, nothing registered
  ASSERT_NE(Unfinished, nullptr);
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(Unfinished->First->IsRegistered());
  EXPECT_FALSE(Unfinished->HasActorBegunPlay());
}

TEST_F(WorldTest, OverridesThatDoNotReachTheBaseAreReported) {
  UWorld* World = Game.StartWorld();
  // Created after the world has started, so that start-up messages stay out of the final loop,
  // which demands that each captured line is an error.
  FLogCapture Log;
  auto* Rude = World->SpawnActor<ARudeActor>();
  EXPECT_FALSE(Rude->Part->HasBegunPlay());  // the actor never began its components
  auto* Host = World->SpawnActor<APoliteHost>();
  EXPECT_TRUE(Host->Part->HasBegunPlay());  // counted as begun, so that it ends
  Rude->Destroy();
  Host->Destroy();
  // Two actors, one error each per phase: Rude fails for itself, and Host's component fails on its
  // own. Rude's Part adds none, because it was never begun and so has nothing to end.
  EXPECT_EQ(Log.CountContaining(FString(u"failed to route BeginPlay")), 2);
  EXPECT_EQ(Log.CountContaining(FString(u"failed to route EndPlay")), 2);
  EXPECT_EQ(Log.CountContaining(FString(u"RudeActor_0 failed to route BeginPlay")), 1);
  EXPECT_EQ(Log.CountContaining(FString(u"Part failed to route EndPlay")), 1);
  for (const auto& Line : Log.GetLines()) EXPECT_EQ(Line.Verbosity, ELogVerbosity::Error);
}

TEST_F(WorldTest, LevelChangeAndGameInstanceLookups) {
  // Counts broadcasts: 1 after StartWorld, 2 after the explicit notification, 3 after ChangeLevel.
  int32 Initialized = 0;
  UWorld* Reported = nullptr;
  const FDelegateHandle Handle =
      FWorldDelegates::OnWorldInitializedActors.AddLambda([&](const UWorld::FActorsInitializedParams& Params) {
        ++Initialized;
        Reported = Params.World;
      });
  UWorld* First = Game.StartWorld();
  ARecordingActor* Actor = SpawnNamed(*First, u"Old");
  UGameInstance* Instance = Game.GetGameInstance();
  EXPECT_EQ(Instance->GetWorld(), First);
  EXPECT_EQ(First->GetGameInstance(), Instance);
  // The lookup starts from any object that leads to a world: an actor, a component or the game
  // instance itself.
  EXPECT_EQ(UGameplayStatics::GetGameInstance(Actor), Instance);
  EXPECT_EQ(UGameplayStatics::GetGameInstance(Actor->First), Instance);
  EXPECT_EQ(UGameplayStatics::GetGameInstance(Instance), Instance);
  EXPECT_EQ(UGameplayStatics::GetGameInstance(nullptr), nullptr);
  EXPECT_EQ(UGameplayStatics::GetGameInstance(NewObject<UKeptObject>()), nullptr);  // no world

  // Repeats the broadcast for the running world without restarting it, so the count rises while
  // the reported world stays First.
  Game.NotifyActorsInitialized();
  EXPECT_EQ(Initialized, 2);
  EXPECT_EQ(Reported, First);
  Events().clear();
  UWorld* Second = Game.ChangeLevel();
  // The reason is LevelTransition here, not Quit. The new world adds no line, because this test's
  // lambda counts broadcasts instead of recording them.
  const std::vector<std::string> Expected = {"end(LevelTransition) Old",
                                             "end(LevelTransition) First",
                                             "end(LevelTransition) Quiet",
                                             "end(LevelTransition) Third",
                                             "unregister First",
                                             "unregister Quiet",
                                             "unregister Third"};
  EXPECT_EQ(Events(), Expected);
  EXPECT_NE(Second, First);
  EXPECT_EQ(Initialized, 3);
  EXPECT_EQ(Reported, Second);
  EXPECT_FALSE(IsValid(First));
  EXPECT_FALSE(IsValid(Actor));
  // The game instance survives the level change and now leads to the new world.
  EXPECT_EQ(Instance->GetWorld(), Second);
  EXPECT_EQ(Game.GetWorld(), Second);
  // Second is still running, and a world may not be started on top of another.
  EXPECT_ENGINE_FATAL(Game.StartWorld(), "while");
  FWorldDelegates::OnWorldInitializedActors.Remove(Handle);
}

TEST_F(WorldTest, CollectionKeepsTheWorldTheGameInstanceAndWhatItReferences) {
  UWorld* World = Game.StartWorld();
  ARecordingActor* Kept = SpawnNamed(*World, u"Kept");
  ARecordingActor* Gone = SpawnNamed(*World, u"Gone");
  auto* Registered = NewObject<UKeptObject>();
  auto* Loose = NewObject<UKeptObject>();
  Game.GetGameInstance()->RegisterReferencedObject(Registered);
  // Registered twice on purpose: the single unregister further down is enough to release the
  // object, so registrations do not add up.
  Game.GetGameInstance()->RegisterReferencedObject(Registered);
  // Weak pointers do not keep their targets alive, so they show what a collection removed without
  // influencing it. Gone and Loose must not be read through the raw pointers afterwards.
  const TWeakObjectPtr<ARecordingActor> WeakGone(Gone);
  const TWeakObjectPtr<UTickingComponent> WeakGonePart(Gone->First);
  const TWeakObjectPtr<UTickingComponent> WeakKeptPart(Kept->First);
  const TWeakObjectPtr<UKeptObject> WeakRegistered(Registered);
  const TWeakObjectPtr<UKeptObject> WeakLoose(Loose);
  Gone->Destroy();
  Game.CollectGarbage();  // before the frame that drops it from the actor list
  EXPECT_FALSE(WeakGone.IsValid());
  EXPECT_FALSE(WeakGonePart.IsValid());
  EXPECT_FALSE(WeakLoose.IsValid());
  // Survives without being registered: the world keeps Kept, and Kept keeps its component.
  EXPECT_TRUE(WeakKeptPart.IsValid());
  EXPECT_TRUE(WeakRegistered.IsValid());
  Game.Tick(0.1f);  // the collected actor's slot is skipped, not read
  Game.GetGameInstance()->UnregisterReferencedObject(Registered);
  Game.CollectGarbage();
  EXPECT_FALSE(WeakRegistered.IsValid());

  const TWeakObjectPtr<UWorld> WeakWorld(World);
  const TWeakObjectPtr<ARecordingActor> WeakKept(Kept);
  // Once the level has changed nothing holds the old world, so it goes together with the actor
  // that outlived both earlier collections.
  Game.ChangeLevel();
  Game.CollectGarbage();
  EXPECT_FALSE(WeakWorld.IsValid());
  EXPECT_FALSE(WeakKept.IsValid());
}

// Uses no fixture, because the fixture's game would already be running and only one may exist at a
// time.
TEST(HeadlessGameTest, CollectsOnItsIntervalAndRunsUntilACondition) {
  const FTestProject Project;
  auto Settings = WithoutPlugin();
  // Loose is referenced by nothing, yet it survives the first two ticks and is collected in the
  // third.
  Settings.CollectEveryFrames = 3;
  FHeadlessGame Game(Project.Dir(), Settings);
  EXPECT_EQ(FHeadlessGame::Get(), &Game);
  EXPECT_ENGINE_FATAL(FHeadlessGame(Project.Dir(), WithoutPlugin()), "already running");
  EXPECT_NE(GConfig, nullptr);
  EXPECT_TRUE(FPaths::ProjectDir().StartsWith(Project.Dir()));
  Game.StartWorld();
  const TWeakObjectPtr<UKeptObject> Loose(NewObject<UKeptObject>());
  Game.Tick(0.1f);
  Game.Tick(0.1f);
  EXPECT_TRUE(Loose.IsValid());
  Game.Tick(0.1f);
  EXPECT_FALSE(Loose.IsValid());

  int32 Frames = 0;
  Game.GetWorld()->OnTickDispatch().AddLambda([&](float) { ++Frames; });
  // The condition ends the run in the very frame that makes it true, so the count is exactly 3,
  // and the result tells that it was met.
  EXPECT_TRUE(Game.RunFor(10.0, 1000.0, [&] { return Frames == 3; }));
  EXPECT_EQ(Frames, 3);
  EXPECT_FALSE(Game.RunFor(0.0, 1000.0));
  Game.Shutdown();
  // Shutdown also clears the process-wide state, which lets a following test start its own game.
  EXPECT_EQ(FHeadlessGame::Get(), nullptr);
  EXPECT_EQ(GConfig, nullptr);
  EXPECT_TRUE(FPaths::ProjectDir().IsEmpty());
}

}  // namespace
