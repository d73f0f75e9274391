// UWorld: the actors of one level and the frame. A world is initialised, broadcasts
// FWorldDelegates::OnWorldInitializedActors, begins play (actors in spawn order), ticks, and ends (actors end
// play with LevelTransition on a level change, Quit at the game's end). The headless game drives all of it.
//
// One Tick, in this order:
//   1. the HTTP module delivers the completions of finished requests;
//   2. OnTickDispatch broadcasts the delta seconds;
//   3. actors tick in spawn order: each whose tick is enabled, then its components in creation order that can
//      ever tick, whose tick is enabled and that have begun play; actors spawned during the tick tick from
//      the next frame, actors destroyed during it are skipped from then on;
//   4. actors destroyed during the frame leave the actor list (their memory goes at the next collection).
// GetTimeSeconds is the sum of the delta seconds ticked, this frame's included from step 1.
#pragma once

#include "Delegates/Delegate.h"
#include "GameFramework/Actor.h"
#include "Math/Transform.h"

class UGameInstance;

struct FActorSpawnParameters {
  // None: "<ClassName>_<n>".
  FName Name;
  AActor* Owner = nullptr;
  // Deferred spawning comes with FinishSpawning; asking for it before is a fatal error.
  bool bDeferConstruction = false;
};

DECLARE_EVENT_OneParam(UWorld, FOnNetTickEvent, float);

class UWorld : public UObject {
  GENERATED_BODY()
 public:
  struct FActorsInitializedParams {
    FActorsInitializedParams(UWorld* InWorld, bool InResetTime) : World(InWorld), ResetTime(InResetTime) {}
    UWorld* World;
    bool ResetTime;
  };

  UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
  UGameInstance* GetGameInstance() const { return OwningGameInstance; }
  bool HasBegunPlay() const { return bBegunPlay; }
  double GetTimeSeconds() const { return TimeSeconds; }
  FOnNetTickEvent& OnTickDispatch() { return TickDispatchEvent; }

  // Makes the actor (constructor, default subobjects), enters it in the actor list, registers its components
  // (OnRegister in creation order, then InitializeComponent), runs PostInitializeComponents and, in a world
  // that has begun play, BeginPlay. Null for a null, abstract or non-actor class.
  AActor* SpawnActor(UClass* Class, const FTransform* Transform = nullptr,
                     const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
  template <typename T>
  T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters()) {
    return Cast<T>(SpawnActor(T::StaticClass(), nullptr, SpawnParameters));
  }
  template <typename T>
  T* SpawnActor(UClass* Class, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters()) {
    return Cast<T>(SpawnActor(Class, nullptr, SpawnParameters));
  }
  template <typename T>
  T* SpawnActor(UClass* Class, const FTransform& Transform,
                const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters()) {
    return Cast<T>(SpawnActor(Class, &Transform, SpawnParameters));
  }

  void Tick(ELevelTick TickType, float DeltaSeconds);

 private:
  friend class nolva::platform::engine::FEngineAccess;
  TArray<AActor*> Actors;  // spawn order; reflected, so the collector nulls a destroyed actor's slot
  UGameInstance* OwningGameInstance = nullptr;
  FOnNetTickEvent TickDispatchEvent;
  double TimeSeconds = 0.0;
  bool bBegunPlay = false;
  bool bEnded = false;
};

class FWorldDelegates {
 public:
  DECLARE_MULTICAST_DELEGATE_OneParam(FOnWorldInitializedActors, const UWorld::FActorsInitializedParams&)
  // Broadcast each time a world reports its actors initialised (at its start, and whenever the headless game
  // is asked to report it again).
  static FOnWorldInitializedActors OnWorldInitializedActors;
};
