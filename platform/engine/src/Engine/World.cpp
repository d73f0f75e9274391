#include "Engine/World.h"

#include "EngineAccess.h"
#include "Kismet/GameplayStatics.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "nolva/platform/engine/FrameStart.h"
#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(UWorld, UObject, "/Script/Engine", [](auto& C) {
  C.Property(TEXT("Actors"), nolva::platform::engine::FEngineAccess::ActorsMember());
});
IMPLEMENT_NOLVA_CLASS(UGameInstance, UObject, "/Script/Engine", [](auto& C) {
  C.Property(TEXT("ReferencedObjects"), nolva::platform::engine::FEngineAccess::ReferencedObjectsMember());
});
IMPLEMENT_NOLVA_CLASS(UBlueprintFunctionLibrary, UObject, "/Script/Engine")
IMPLEMENT_NOLVA_CLASS(UGameplayStatics, UBlueprintFunctionLibrary, "/Script/Engine")

FWorldDelegates::FOnWorldInitializedActors FWorldDelegates::OnWorldInitializedActors;

using nolva::platform::engine::FEngineAccess;

AActor* UWorld::SpawnActor(UClass* Class, const FTransform*, const FActorSpawnParameters& SpawnParameters) {
  if (bEnded) LowLevelFatalError(TEXT("SpawnActor in the ended world %s"), *GetName());
  if (Class == nullptr || Class->HasAnyClassFlags(CLASS_Abstract) || !Class->IsChildOf(AActor::StaticClass()))
    return nullptr;
  if (SpawnParameters.bDeferConstruction)
    LowLevelFatalError(TEXT("SpawnActor of %s: deferred construction is not supported"), *Class->GetName());
  auto* Actor = NewObject<AActor>(this, Class, SpawnParameters.Name);
  Actor->SetOwner(SpawnParameters.Owner);
  Actors.Add(Actor);
  FEngineAccess::RegisterComponents(Actor);
  Actor->PostInitializeComponents();
  if (bBegunPlay && IsValid(Actor)) Actor->DispatchBeginPlay();
  return Actor;
}

void UWorld::Tick(ELevelTick TickType, float DeltaSeconds) {
  if (bEnded) LowLevelFatalError(TEXT("Tick of the ended world %s"), *GetName());
  TimeSeconds += DeltaSeconds;
  nolva::platform::engine::RunFrameStartHooks();
  TickDispatchEvent.Broadcast(DeltaSeconds);
  // Weak, so that an actor collected from inside a tick is only skipped.
  TArray<TWeakObjectPtr<AActor>> Ticking;
  Ticking.Reserve(Actors.Num());
  for (AActor* Actor : Actors) Ticking.Add(Actor);
  for (const TWeakObjectPtr<AActor>& Weak : Ticking) {
    AActor* Actor = Weak.Get();
    if (Actor == nullptr || !Actor->HasActorBegunPlay()) continue;
    if (Actor->IsActorTickEnabled()) Actor->Tick(DeltaSeconds);
    const TArray<UActorComponent*> Components = Actor->GetComponents().Array();
    for (UActorComponent* Component : Components) {
      if (!Weak.IsValid()) break;
      if (IsValid(Component) && Component->IsRegistered() && Component->HasBegunPlay() &&
          Component->PrimaryComponentTick.bCanEverTick && Component->IsComponentTickEnabled())
        Component->TickComponent(DeltaSeconds, TickType, &Component->PrimaryComponentTick);
    }
  }
  Actors.RemoveAll([](AActor* Actor) { return !IsValid(Actor) || Actor->IsActorBeingDestroyed(); });
}

void UGameInstance::RegisterReferencedObject(UObject* Object) {
  if (Object != nullptr && !ReferencedObjects.Contains(Object)) ReferencedObjects.Add(Object);
}

void UGameInstance::UnregisterReferencedObject(UObject* Object) { ReferencedObjects.Remove(Object); }

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContextObject) {
  UWorld* World = WorldContextObject != nullptr ? WorldContextObject->GetWorld() : nullptr;
  return World != nullptr ? World->GetGameInstance() : nullptr;
}

namespace nolva::platform::engine {

UWorld* FEngineAccess::CreateWorld(UGameInstance* GameInstance) {
  auto* World = NewObject<UWorld>(GetTransientPackage());
  World->OwningGameInstance = GameInstance;
  if (GameInstance != nullptr) GameInstance->World = World;
  return World;
}

void FEngineAccess::BeginWorldPlay(UWorld* World) {
  World->bBegunPlay = true;
  const TArray<AActor*> Actors = World->Actors;
  for (AActor* Actor : Actors)
    if (IsValid(Actor)) Actor->DispatchBeginPlay();
}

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
  if (World->OwningGameInstance != nullptr && World->OwningGameInstance->World == World)
    World->OwningGameInstance->World = nullptr;
  World->MarkAsGarbage();
}

}  // namespace nolva::platform::engine
