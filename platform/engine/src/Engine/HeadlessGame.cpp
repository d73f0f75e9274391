/*
 * Hosts one game instance and at most one world, and steps that world by hand or at a fixed rate.
 * The constructor sets up process-wide state, StartWorld or ChangeLevel makes a world, Tick and
 * RunFor drive it, and Shutdown undoes the setup. Because that state is shared, Current() admits
 * one game at a time.
 */
#include "nolva/platform/engine/HeadlessGame.h"

#include <chrono>
#include <thread>

#include "EngineAccess.h"
#include "HAL/PlatformTime.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "nolva/platform/engine/DateTimeClock.h"
#include "nolva/platform/engine/GarbageCollection.h"

namespace nolva::platform::engine {
namespace {

FHeadlessGame*& Current() {
  static FHeadlessGame* Game = nullptr;
  return Game;
}

}  // namespace

FHeadlessGame::FHeadlessGame(const FString& ProjectDirectory, FHeadlessGameSettings InSettings)
    : Settings(std::move(InSettings)) {
  if (Current() != nullptr) LowLevelFatalError(TEXT("a headless game is already running"));
  Current() = this;
  SetProjectDir(ProjectDirectory);
  GConfig = new FConfigCacheIni;
  GameInstance = NewObject<UGameInstance>();
  // The lambda reads the members at collection time, so it follows level changes. It captures
  // this, so Shutdown has to remove it before the game object goes away.
  RootsHandle = AddGarbageCollectionRoots([this](TArray<UObject*>& Roots) {
    if (GameInstance != nullptr) Roots.Add(GameInstance);
    if (World != nullptr) Roots.Add(World);
  });
  // A test's fatal handler throws: then no half-made game stays behind.
  try {
    for (const FString& Module : Settings.StartupModules)
      FModuleManager::LoadModuleChecked<IModuleInterface>(FName(*Module));
  } catch (...) {
    // C++ runs no destructor for an object whose constructor throws, so Current() would keep
    // pointing at it without this call.
    Shutdown();
    throw;
  }
}

FHeadlessGame::~FHeadlessGame() { Shutdown(); }

FHeadlessGame* FHeadlessGame::Get() { return Current(); }

UWorld* FHeadlessGame::StartWorld(FPlaceActors Place) {
  if (bShutdown) LowLevelFatalError(TEXT("StartWorld after the headless game's shutdown"));
  if (World != nullptr) LowLevelFatalError(TEXT("StartWorld while %s is running"), *World->GetName());
  World = FEngineAccess::CreateWorld(GameInstance);
  FEngineAccess::SetGravityZ(World, Settings.GravityZ);
  if (Place) Place(*World);
  FWorldDelegates::OnWorldInitializedActors.Broadcast(UWorld::FActorsInitializedParams(World, true));
  FEngineAccess::BeginWorldPlay(World);
  return World;
}

UWorld* FHeadlessGame::ChangeLevel(FPlaceActors Place) {
  if (World != nullptr) {
    UWorld* Ending = World;
    // Cleared before the world ends, so code run by end play cannot tick the ending world through
    // this game.
    World = nullptr;
    FEngineAccess::EndWorld(Ending, EEndPlayReason::LevelTransition);
  }
  return StartWorld(std::move(Place));
}

void FHeadlessGame::NotifyActorsInitialized() {
  if (World == nullptr) LowLevelFatalError(TEXT("NotifyActorsInitialized without a world"));
  FWorldDelegates::OnWorldInitializedActors.Broadcast(UWorld::FActorsInitializedParams(World, false));
}

void FHeadlessGame::Tick(float DeltaSeconds) {
  if (World == nullptr) LowLevelFatalError(TEXT("Tick without a world"));
  World->Tick(LEVELTICK_All, DeltaSeconds);
  ++FrameCount;
  // A setting of 3 collects on frames 3, 6 and 9; zero or less turns this off.
  if (Settings.CollectEveryFrames > 0 && FrameCount % Settings.CollectEveryFrames == 0) CollectGarbage();
}

bool FHeadlessGame::RunFor(double Seconds, double Hz, const TFunction<bool()>& Until) {
  // The negated test also refuses NaN.
  if (!(Hz > 0.0)) LowLevelFatalError(TEXT("RunFor needs a positive rate"));
  const double Step = 1.0 / Hz;
  const double Start = FPlatformTime::Seconds();
  for (int64 Frame = 1;; ++Frame) {
    // Tested before the clock, so a condition met by the last frame still returns true when time
    // is up.
    if (Until && Until()) return true;
    if (FPlatformTime::Seconds() - Start >= Seconds) return false;
    Tick(static_cast<float>(Step));
    // Due times count from Start, so sleep errors do not add up: at 50 Hz, frame 10 is due 0.2 s
    // after Start. Late frames run without sleeping until they catch up.
    const double Due = Start + static_cast<double>(Frame) * Step;
    const double Wait = Due - FPlatformTime::Seconds();
    if (Wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(Wait));
  }
}

void FHeadlessGame::CollectGarbage() { ::CollectGarbage(GARBAGE_COLLECTION_KEEPFLAGS); }

void FHeadlessGame::Shutdown() {
  if (bShutdown) return;
  bShutdown = true;
  if (World != nullptr) {
    UWorld* Ending = World;
    World = nullptr;
    FEngineAccess::EndWorld(Ending, EEndPlayReason::Quit);
  }
  // Modules shut down while the game instance and GConfig still exist; the objects go after that.
  ShutdownAllModules();
  RemoveGarbageCollectionRoots(RootsHandle);
  GameInstance = nullptr;
  DestroyAllObjects();
  delete GConfig;
  GConfig = nullptr;
  SetProjectDir(FString());
  SetDateTimeClock(nullptr);
  FWorldDelegates::OnWorldInitializedActors.Clear();
  Current() = nullptr;
}

}  // namespace nolva::platform::engine
