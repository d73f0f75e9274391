// The headless game: the engine loop of tests and the demo, without window, GPU, audio or input. One at a
// time per process; after Shutdown (or destruction) another may be made. Tests choose each step (Tick);
// RunFor paces steps to the monotonic clock for programs that run on real time.
//
// Making one sets the project directory, creates GConfig, creates the game instance and loads the start-up
// modules (the plugin's, by default). StartWorld creates a world, lets the caller place actors, broadcasts
// FWorldDelegates::OnWorldInitializedActors and begins play. Shutdown ends the world's play with Quit, shuts
// every module down, destroys every object but the reflection data, and resets GConfig, the project
// directory, the date-time clock and the world-initialised event.
#pragma once

#include "Engine/GameInstance.h"
#include "Engine/World.h"

namespace nolva::platform::engine {

struct FHeadlessGameSettings {
  // Loaded in this order when the game is made; a name no module registered is a fatal error.
  TArray<FString> StartupModules = {FString(u"NolvaSDK")};
  // Frames between automatic collections (after the frame's tick); 0 = never.
  int32 CollectEveryFrames = 0;
  // Every world's UWorld::GetGravityZ, in cm/s².
  float GravityZ = -980.f;
};

class FHeadlessGame {
 public:
  using FPlaceActors = TFunction<void(UWorld& World)>;

  explicit FHeadlessGame(const FString& ProjectDirectory, FHeadlessGameSettings Settings = FHeadlessGameSettings());
  ~FHeadlessGame();
  FHeadlessGame(const FHeadlessGame&) = delete;
  FHeadlessGame& operator=(const FHeadlessGame&) = delete;

  // The game being played, or null.
  static FHeadlessGame* Get();

  UGameInstance* GetGameInstance() const { return GameInstance; }
  // Null before StartWorld and after Shutdown.
  UWorld* GetWorld() const { return World; }

  // Fatal when a world is running. Place spawns the level's actors before the world reports them initialised;
  // they begin play with the world, in spawn order.
  UWorld* StartWorld(FPlaceActors Place = nullptr);
  // Ends the world (LevelTransition) and starts a new one; its memory goes at the next collection.
  UWorld* ChangeLevel(FPlaceActors Place = nullptr);
  // Broadcasts OnWorldInitializedActors for the current world again.
  void NotifyActorsInitialized();
  // One UWorld::Tick of the current world (fatal without one).
  void Tick(float DeltaSeconds);
  // Ticks at 1/Hz steps paced to the monotonic clock until Seconds have passed or Until holds (tested after
  // each tick); returns whether Until held.
  bool RunFor(double Seconds, double Hz, const TFunction<bool()>& Until = nullptr);
  void CollectGarbage();
  void Shutdown();

  int64 GetFrameCount() const { return FrameCount; }

 private:
  FHeadlessGameSettings Settings;
  UGameInstance* GameInstance = nullptr;
  UWorld* World = nullptr;
  int32 RootsHandle = 0;
  int64 FrameCount = 0;
  bool bShutdown = false;
};

}  // namespace nolva::platform::engine
