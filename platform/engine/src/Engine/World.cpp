/*
 * Keeps a world's actors in one list from spawn to end of play and answers line traces against a
 * single horizontal floor plane. UWorld::SpawnActor and SpawnLoadedActor both end in
 * FEngineAccess::SpawnActor, which places an actor, lists it and, unless construction is deferred,
 * finishes it. CreateWorld links the world to its game instance, BeginWorldPlay starts the
 * initialized actors, Tick drives them, and EndWorld tears everything down. After EndWorld sets
 * bEnded, ticking or spawning is a fatal error.
 */
#include "Engine/World.h"

#include "EngineAccess.h"
#include "Kismet/GameplayStatics.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "nolva/platform/engine/FloorPlane.h"
#include "nolva/platform/engine/FrameStart.h"
#include "nolva/platform/engine/Reflection.h"
#include "nolva/platform/engine/SpawnHooks.h"

IMPLEMENT_NOLVA_CLASS(UWorld, UObject, "/Script/Engine", [](auto& C) {
  C.Property(TEXT("Actors"), nolva::platform::engine::FEngineAccess::ActorsMember());
  C.Property(TEXT("PlayerController"), nolva::platform::engine::FEngineAccess::PlayerControllerMember());
});
IMPLEMENT_NOLVA_CLASS(UGameInstance, UObject, "/Script/Engine", [](auto& C) {
  C.Property(TEXT("ReferencedObjects"), nolva::platform::engine::FEngineAccess::ReferencedObjectsMember());
});
IMPLEMENT_NOLVA_CLASS(UBlueprintFunctionLibrary, UObject, "/Script/Engine")
IMPLEMENT_NOLVA_CLASS(UGameplayStatics, UBlueprintFunctionLibrary, "/Script/Engine")

FWorldDelegates::FOnWorldInitializedActors FWorldDelegates::OnWorldInitializedActors;

using nolva::platform::engine::FEngineAccess;

AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters) {
  return FEngineAccess::SpawnActor(this, Class, Transform, SpawnParameters, RF_NoFlags);
}

const FCollisionQueryParams FCollisionQueryParams::DefaultQueryParam;
const FCollisionResponseParams FCollisionResponseParams::DefaultResponseParam;

// The floor plane is the only thing a trace can hit; channel and query parameters are recorded but
// do not filter the result.
bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                      ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                      const FCollisionResponseParams&) const {
  OutHit = FHitResult();
  OutHit.TraceStart = Start;
  OutHit.TraceEnd = End;
  const double Above = Start.Z - FloorZ;
  const double EndAbove = End.Z - FloorZ;
  // The comparisons include zero, so a segment that merely touches the plane with one end hits,
  // whether it comes from above or below.
  const bool bHit = bHasFloor && ((Above >= 0 && EndAbove <= 0) || (Above <= 0 && EndAbove >= 0));
  if (bHit) {
    // With FloorZ 100, Start.Z 300 and End.Z -100, Above is 200 and EndAbove is -200, so Alpha is
    // 200 / 400 = 0.5. On a hit the two can be equal only when both are 0, a segment lying in the
    // plane; it hits at its start, and the division by zero is avoided.
    const double Alpha = Above == EndAbove ? 0.0 : Above / (Above - EndAbove);
    const FVector Point = Start + (End - Start) * Alpha;
    OutHit.bBlockingHit = true;
    OutHit.Time = static_cast<float>(Alpha);
    OutHit.Distance = static_cast<float>((Point - Start).Size());
    OutHit.Location = OutHit.ImpactPoint = Point;
    OutHit.Normal = OutHit.ImpactNormal = FVector(0, 0, 1);
  }
  // Misses are recorded and counted as well, so the count tells a repeated identical trace from no
  // trace.
  const int32 Count = LastLineTrace.Count + 1;
  LastLineTrace = {Count, Start, End, TraceChannel, Params, bHit};
  return bHit;
}

void UWorld::Tick(ELevelTick TickType, float DeltaSeconds) {
  if (bEnded) LowLevelFatalError(TEXT("Tick of the ended world %s"), *GetName());
  // Time advances first, so frame-start hooks, dispatch listeners and actors all run with the new
  // TimeSeconds.
  TimeSeconds += DeltaSeconds;
  nolva::platform::engine::RunFrameStartHooks();
  TickDispatchEvent.Broadcast(DeltaSeconds);
  // Weak, so that an actor collected from inside a tick is only skipped.
  TArray<TWeakObjectPtr<AActor>> Ticking;
  // Ticking over a copy lets actors spawn others freely: a new actor goes into Actors, not into
  // this list, and gets its first tick in the next call.
  Ticking.Reserve(Actors.Num());
  for (AActor* Actor : Actors) Ticking.Add(Actor);
  for (const TWeakObjectPtr<AActor>& Weak : Ticking) {
    AActor* Actor = Weak.Get();
    if (Actor == nullptr || !Actor->HasActorBegunPlay()) continue;
    if (Actor->IsActorTickEnabled()) Actor->Tick(DeltaSeconds);
    // Components are copied because a tick may add or remove some. They are visited even when the
    // actor's own tick is disabled, and the weak pointer is tested before each one because the
    // previous component may have destroyed the actor.
    const TArray<UActorComponent*> Components = Actor->GetComponents().Array();
    for (UActorComponent* Component : Components) {
      if (!Weak.IsValid()) break;
      if (IsValid(Component) && Component->IsRegistered() && Component->HasBegunPlay() &&
          Component->PrimaryComponentTick.bCanEverTick && Component->IsComponentTickEnabled())
        Component->TickComponent(DeltaSeconds, TickType, &Component->PrimaryComponentTick);
    }
  }
  // Destroyed actors are dropped only after the loop, in one pass over the list.
  Actors.RemoveAll([](AActor* Actor) { return !IsValid(Actor) || Actor->IsActorBeingDestroyed(); });
}

void UGameInstance::RegisterReferencedObject(UObject* Object) {
  // Registrations are not counted: registering an object twice keeps one entry, and a single
  // unregister removes it.
  if (Object != nullptr && !ReferencedObjects.Contains(Object)) ReferencedObjects.Add(Object);
}

void UGameInstance::UnregisterReferencedObject(UObject* Object) { ReferencedObjects.Remove(Object); }

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContextObject) {
  UWorld* World = WorldContextObject != nullptr ? WorldContextObject->GetWorld() : nullptr;
  return World != nullptr ? World->GetGameInstance() : nullptr;
}

namespace nolva::platform::engine {

void SetFloorHeight(UWorld* World, double Z) { FEngineAccess::SetFloor(World, true, Z); }
void ClearFloor(UWorld* World) { FEngineAccess::SetFloor(World, false, 0.0); }
bool GetFloorHeight(const UWorld* World, double& OutZ) { return FEngineAccess::GetFloor(World, OutZ); }
const FLineTraceRecord& GetLastLineTrace(const UWorld* World) { return FEngineAccess::LastLineTrace(World); }

// Creates the controller on first use, and again when the stored one is no longer valid, so a
// pointer kept from an earlier call can go stale.
APlayerController* FEngineAccess::LocalPlayerController(UWorld* World) {
  if (World->PlayerController == nullptr || !IsValid(World->PlayerController))
    World->PlayerController = World->SpawnActor<APlayerController>();
  return World->PlayerController;
}

void FailNextSpawn(UWorld* World) { FEngineAccess::FailNextSpawn(World); }

// Differs from UWorld::SpawnActor only in giving the new object RF_WasLoaded.
AActor* SpawnLoadedActor(UWorld* World, UClass* Class, const FTransform* Transform,
                         const FActorSpawnParameters& SpawnParameters) {
  return FEngineAccess::SpawnActor(World, Class, Transform, SpawnParameters, RF_WasLoaded);
}

AActor* FEngineAccess::SpawnActor(UWorld* World, UClass* Class, const FTransform* Transform,
                                  const FActorSpawnParameters& SpawnParameters, EObjectFlags Flags) {
  if (World->bEnded) LowLevelFatalError(TEXT("SpawnActor in the ended world %s"), *World->GetName());
  // A missing, abstract or non-actor class gives null rather than a fatal error, so callers have
  // to check the result.
  if (Class == nullptr || Class->HasAnyClassFlags(CLASS_Abstract) || !Class->IsChildOf(AActor::StaticClass()))
    return nullptr;
  // The forced failure works once. It is tested after the class, so a spawn refused for its class
  // leaves it armed for the next one.
  if (World->bFailNextSpawn) {
    World->bFailNextSpawn = false;
    return nullptr;
  }
  auto* Actor = NewObject<AActor>(World, Class, SpawnParameters.Name, Flags);
  Actor->SetOwner(SpawnParameters.Owner);
  const FTransform Placed = Transform != nullptr ? *Transform : FTransform::Identity;
  PlaceRoot(Actor, Placed, SpawnParameters.TransformScaleMethod);
  // The actor is listed before it is finished, so code run by FinishSpawning already finds it in
  // the world. A deferred actor is listed too and stays unfinished until its caller finishes it.
  World->Actors.Add(Actor);
  // Placed already: finishing keeps the transform.
  if (!SpawnParameters.bDeferConstruction) Actor->FinishSpawning(Placed, true);
  return Actor;
}

UWorld* FEngineAccess::CreateWorld(UGameInstance* GameInstance) {
  auto* World = NewObject<UWorld>(GetTransientPackage());
  World->OwningGameInstance = GameInstance;
  if (GameInstance != nullptr) GameInstance->World = World;
  return World;
}

void FEngineAccess::BeginWorldPlay(UWorld* World) {
  // Set before the dispatch, so BeginPlay code sees a world already in play. Actors spawned by
  // that code are not in the copy below, and this loop does not visit them.
  World->bBegunPlay = true;
  const TArray<AActor*> Actors = World->Actors;
  // A deferred spawn not yet finished begins play when it finishes.
  for (AActor* Actor : Actors)
    if (IsValid(Actor) && Actor->IsActorInitialized()) Actor->DispatchBeginPlay();
}

// Works in two passes: every valid actor gets its end-play call while the others are still intact,
// and only then are components and actors marked as garbage.
void FEngineAccess::EndWorld(UWorld* World, EEndPlayReason::Type Reason) {
  const TArray<AActor*> Actors = World->Actors;
  for (AActor* Actor : Actors)
    if (IsValid(Actor)) Actor->RouteEndPlay(Reason);
  for (AActor* Actor : Actors) {
    if (Actor == nullptr) continue;
    UnregisterComponents(Actor);
    for (UActorComponent* Component : Actor->OwnedComponents)
      if (Component != nullptr) Component->MarkAsGarbage();
    Actor->MarkAsGarbage();
  }
  World->Actors.Empty();
  World->bEnded = true;
  // The game instance may already point to a newer world, since CreateWorld overwrites the link;
  // only a link to this world is cleared.
  if (World->OwningGameInstance != nullptr && World->OwningGameInstance->World == World)
    World->OwningGameInstance->World = nullptr;
  World->MarkAsGarbage();
}

}  // namespace nolva::platform::engine
