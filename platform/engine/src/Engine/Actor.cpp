#include "GameFramework/Actor.h"

#include "EngineAccess.h"
#include "nolva/platform/engine/Reflection.h"

DEFINE_LOG_CATEGORY_STATIC(LogActor, Log, All)

IMPLEMENT_NOLVA_CLASS(AActor, UObject, "/Script/Engine", [](auto& C) {
  using nolva::platform::engine::FEngineAccess;
  C.Property(TEXT("OwnedComponents"), FEngineAccess::OwnedComponentsMember());
  C.Property(TEXT("Owner"), FEngineAccess::ActorOwnerMember());
});

using nolva::platform::engine::FEngineAccess;

AActor::AActor() = default;

UActorComponent* AActor::FindComponentByClass(const TSubclassOf<UActorComponent> ComponentClass) const {
  UClass* Wanted = ComponentClass.Get();
  if (Wanted == nullptr) return nullptr;
  for (UActorComponent* Component : OwnedComponents)
    if (Component != nullptr && Component->IsA(Wanted)) return Component;
  return nullptr;
}

void AActor::BeginPlay() {
  bBeginPlayRouted = true;
  const TArray<UActorComponent*> Components = OwnedComponents.Array();
  for (UActorComponent* Component : Components) {
    if (IsValid(Component) && Component->IsRegistered() && !Component->HasBegunPlay())
      FEngineAccess::BeginComponentPlay(Component);
  }
}

void AActor::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  bEndPlayRouted = true;
  const TArray<UActorComponent*> Components = OwnedComponents.Array();
  for (UActorComponent* Component : Components) {
    if (Component != nullptr && Component->HasBegunPlay()) FEngineAccess::EndComponentPlay(Component, EndPlayReason);
  }
}

void AActor::DispatchBeginPlay() {
  if (bHasBegunPlay || bBeingDestroyed) return;
  // Set first, so that a Destroy from inside BeginPlay ends play.
  bHasBegunPlay = true;
  bBeginPlayRouted = false;
  BeginPlay();
  if (!bBeginPlayRouted) UE_LOG(LogActor, Error, TEXT("%s failed to route BeginPlay"), *GetName());
}

void AActor::RouteEndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (!bHasBegunPlay) return;
  bHasBegunPlay = false;
  bEndPlayRouted = false;
  EndPlay(EndPlayReason);
  if (!bEndPlayRouted) UE_LOG(LogActor, Error, TEXT("%s failed to route EndPlay"), *GetName());
}

bool AActor::Destroy(bool, bool) {
  if (bBeingDestroyed || IsGarbage()) return true;
  bBeingDestroyed = true;
  RouteEndPlay(EEndPlayReason::Destroyed);
  FEngineAccess::UnregisterComponents(this);
  for (UActorComponent* Component : OwnedComponents)
    if (Component != nullptr) Component->MarkAsGarbage();
  MarkAsGarbage();
  return true;
}
