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

#include "CollisionQueryParams.h"
#include "Delegates/Delegate.h"
#include "Engine/HitResult.h"
#include "GameFramework/Actor.h"
#include "Math/Transform.h"

class UGameInstance;
class APlayerController;

class APawn;

namespace nolva::platform::engine {
// The last line trace of a world, for tests.
struct FLineTraceRecord {
  int32 Count = 0;
  FVector Start;
  FVector End;
  ECollisionChannel Channel = ECC_WorldStatic;
  FCollisionQueryParams Params;
  bool bHit = false;
};
}  // namespace nolva::platform::engine

struct FActorSpawnParameters {
  // None: "<ClassName>_<n>".
  FName Name;
  AActor* Owner = nullptr;
  APawn* Instigator = nullptr;
  // Nothing collides, so every spawn goes ahead; kept for the caller.
  ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
  ESpawnActorScaleMethod TransformScaleMethod = ESpawnActorScaleMethod::MultiplyWithRoot;
  // The spawn returns once the root is placed; the caller finishes it with AActor::FinishSpawning.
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

  // Makes the actor (constructor, default subobjects), places its root at Transform (scaled by
  // TransformScaleMethod) and enters it in the actor list; then, unless bDeferConstruction, finishes the
  // spawn (AActor::FinishSpawning with the same transform). Null for a null, abstract or non-actor class,
  // and for the one spawn after FailNextSpawn.
  AActor* SpawnActor(UClass* Class, const FTransform* Transform = nullptr,
                     const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
  template <typename T>
  T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters()) {
    return Cast<T>(SpawnActor(T::StaticClass(), nullptr, SpawnParameters));
  }
  template <typename T>
  T* SpawnActor(const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters()) {
    return Cast<T>(SpawnActor(T::StaticClass(), &Transform, SpawnParameters));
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

  // -980 unless the headless game's settings say otherwise.
  float GetGravityZ() const { return GravityZ; }
  // The local player controller, once a pawn asked for it; else null.
  APlayerController* GetFirstPlayerController() const { return PlayerController; }

  // The only geometry is the floor plane (nolva::platform::engine::SetFloorHeight; none by default). A
  // segment that reaches it hits where it first touches it, with the normal (0, 0, 1) and no actor.
  bool LineTraceSingleByChannel(
      FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
      const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
      const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;

 private:
  friend class nolva::platform::engine::FEngineAccess;
  bool bFailNextSpawn = false;
  float GravityZ = -980.f;
  bool bHasFloor = false;
  double FloorZ = 0.0;
  APlayerController* PlayerController = nullptr;
  mutable nolva::platform::engine::FLineTraceRecord LastLineTrace;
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
      // Broadcast each time a world reports its actors initialised (at its start, and whenever the headless
      // game is asked to report it again).
      static FOnWorldInitializedActors OnWorldInitializedActors;
};
