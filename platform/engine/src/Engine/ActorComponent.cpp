/*
 * Ties a component's life to its actor: construction enters it in the actor's component list,
 * registration and initialization run over that list, and begin and end play go through virtual
 * methods that also call the Blueprint events. Flags on the component record how far it has come.
 * The engine-side steps read them to skip finished work and to notice an override that did not
 * call its base method.
 */
#include "Components/ActorComponent.h"

#include "EngineAccess.h"
#include "GameFramework/Actor.h"
#include "nolva/platform/engine/Reflection.h"

DEFINE_LOG_CATEGORY_STATIC(LogActorComponent, Log, All)

IMPLEMENT_NOLVA_CLASS(UActorComponent, UObject, "/Script/Engine")

using nolva::platform::engine::FEngineAccess;

UActorComponent::UActorComponent() {
  if (auto* Actor = Cast<AActor>(GetOuter())) FEngineAccess::AddComponent(Actor, this);
}

void UActorComponent::BeginPlay() {
  bHasBegunPlay = true;
  FEngineAccess::CallBlueprintEvent(this, TEXT("ReceiveBeginPlay"));
}

void UActorComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  bHasBegunPlay = false;
  FEngineAccess::CallBlueprintEvent(this, TEXT("ReceiveEndPlay"), EndPlayReason);
}

namespace nolva::platform::engine {

void FEngineAccess::BeginComponentPlay(UActorComponent* Component) {
  Component->BeginPlay();
  // A component may destroy its actor from its begin play (a replicated actor this member may not make):
  // its end play has run then, which is no routing fault.
  const AActor* Owner = Component->GetOwner();
  const bool bEnded = Owner != nullptr && Owner->IsActorBeingDestroyed();
  // The base BeginPlay sets the flag, so a flag still false here shows an override that did not
  // call it. It is then set by hand, so the component counts as playing all the same.
  if (!Component->bHasBegunPlay && !bEnded) {
    UE_LOG(LogActorComponent, Error, TEXT("%s failed to route BeginPlay"), *Component->GetName());
    Component->bHasBegunPlay = true;
  }
}

void FEngineAccess::EndComponentPlay(UActorComponent* Component, EEndPlayReason::Type Reason) {
  Component->EndPlay(Reason);
  if (Component->bHasBegunPlay) {
    UE_LOG(LogActorComponent, Error, TEXT("%s failed to route EndPlay"), *Component->GetName());
    Component->bHasBegunPlay = false;
  }
}

void FEngineAccess::RegisterComponents(AActor* Actor) {
  // A component may make components while it registers: they register in this pass, after it.
  for (int32 I = 0; I < Actor->OwnedComponents.Num(); ++I) {
    // Fetched by index from a fresh begin() on each turn, because OnRegister may add to the list
    // and move its storage.
    UActorComponent* Component = Actor->OwnedComponents.begin()[I];
    if (Component->bRegistered) continue;
    // Set before the call, so a nested pass over the same actor does not register this component
    // twice.
    Component->bRegistered = true;
    Component->OnRegister();
  }
  for (int32 I = 0; I < Actor->OwnedComponents.Num(); ++I) {
    UActorComponent* Component = Actor->OwnedComponents.begin()[I];
    if (Component->bRegistered && Component->bWantsInitializeComponent && !Component->bInitialized) {
      Component->InitializeComponent();
      Component->bInitialized = true;
    }
  }
}

void FEngineAccess::UnregisterComponents(AActor* Actor) {
  // Iterates over a copy, since OnUnregister may change the actor's list.
  const TArray<UActorComponent*> Components = Actor->OwnedComponents.Array();
  for (UActorComponent* Component : Components) {
    if (Component == nullptr || !Component->bRegistered) continue;
    Component->bRegistered = false;
    Component->OnUnregister();
  }
}

}  // namespace nolva::platform::engine
