/*
 * Runs an actor's life from spawning to destruction and forwards its transform to the root
 * component. FinishSpawning places the root, registers the components and, in a world that is
 * already playing, goes on to DispatchBeginPlay. Destroy ends play, unregisters the components and
 * marks everything as garbage for the collector. Flags on the actor guard against repeated or
 * nested calls and detect overrides that do not call their base. FEngineAccess reaches the members
 * and component functions that are not public.
 */
#include "GameFramework/Actor.h"

#include "EngineAccess.h"
#include "UObject/UnrealType.h"
#include "nolva/platform/engine/Reflection.h"

DEFINE_LOG_CATEGORY_STATIC(LogActor, Log, All)

IMPLEMENT_NOLVA_CLASS(AActor, UObject, "/Script/Engine", [](auto& C) {
  using nolva::platform::engine::FEngineAccess;
  C.Property(TEXT("Tags"), &AActor::Tags);
  // Registration is what lets the collector see these pointers: it keeps their targets alive and
  // sets the pointers to null when a target is destroyed.
  C.Property(TEXT("RootComponent"), FEngineAccess::RootComponentMember());
  C.Property(TEXT("OwnedComponents"), FEngineAccess::OwnedComponentsMember());
  C.Property(TEXT("Owner"), FEngineAccess::ActorOwnerMember());
});

using nolva::platform::engine::FEngineAccess;

AActor::AActor() = default;

// A component of another actor is refused and the old root stays. Null is accepted and leaves the
// actor without a root.
bool AActor::SetRootComponent(USceneComponent* NewRootComponent) {
  if (NewRootComponent != nullptr && NewRootComponent->GetOwner() != this) return false;
  RootComponent = NewRootComponent;
  return true;
}

// An actor without a root reports the identity transform, so its location is zero and its scale
// one.
FTransform AActor::GetActorTransform() const {
  return RootComponent != nullptr ? RootComponent->GetComponentTransform() : FTransform::Identity;
}
FVector AActor::GetActorLocation() const { return GetActorTransform().GetLocation(); }
FRotator AActor::GetActorRotation() const { return GetActorTransform().Rotator(); }
FQuat AActor::GetActorQuat() const { return GetActorTransform().GetRotation(); }
FVector AActor::GetActorScale3D() const { return GetActorTransform().GetScale3D(); }
FVector AActor::GetVelocity() const {
  return RootComponent != nullptr ? RootComponent->GetComponentVelocity() : FVector::ZeroVector;
}

// The result tells whether there was a root to move. The unnamed parameters have no effect, here
// and in the setters below.
bool AActor::SetActorLocation(const FVector& NewLocation, bool, FHitResult*, ETeleportType) {
  if (RootComponent == nullptr) return false;
  RootComponent->SetWorldLocation(NewLocation);
  return true;
}
bool AActor::SetActorRotation(FRotator NewRotation, ETeleportType) {
  if (RootComponent == nullptr) return false;
  RootComponent->SetWorldRotation(NewRotation);
  return true;
}
bool AActor::SetActorRotation(const FQuat& NewRotation, ETeleportType) {
  if (RootComponent == nullptr) return false;
  RootComponent->SetWorldRotation(NewRotation);
  return true;
}
bool AActor::SetActorLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool, FHitResult*, ETeleportType) {
  if (RootComponent == nullptr) return false;
  RootComponent->SetWorldLocationAndRotation(NewLocation, NewRotation);
  return true;
}
bool AActor::SetActorScale3D(FVector NewScale3D) {
  if (RootComponent == nullptr) return false;
  RootComponent->SetWorldScale3D(NewScale3D);
  return true;
}
bool AActor::SetActorTransform(const FTransform& NewTransform, bool, FHitResult*, ETeleportType) {
  if (RootComponent == nullptr) return false;
  RootComponent->SetWorldTransform(NewTransform);
  return true;
}

// Subclasses match too, and the first match in the set's order is returned. A null class finds
// nothing.
UActorComponent* AActor::FindComponentByClass(const TSubclassOf<UActorComponent> ComponentClass) const {
  UClass* Wanted = ComponentClass.Get();
  if (Wanted == nullptr) return nullptr;
  for (UActorComponent* Component : OwnedComponents)
    if (Component != nullptr && Component->IsA(Wanted)) return Component;
  return nullptr;
}

void AActor::BeginPlay() {
  bBeginPlayRouted = true;
  // Works on a copy, because a component that begins play may add or remove components and so
  // change the set during the loop.
  const TArray<UActorComponent*> Components = OwnedComponents.Array();
  for (UActorComponent* Component : Components) {
    // Checked as each turn comes, since an earlier component may have destroyed or started this
    // one.
    if (IsValid(Component) && Component->IsRegistered() && !Component->HasBegunPlay())
      FEngineAccess::BeginComponentPlay(Component);
  }
  FEngineAccess::CallBlueprintEvent(this, TEXT("ReceiveBeginPlay"));
}

void AActor::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  bEndPlayRouted = true;
  const TArray<UActorComponent*> Components = OwnedComponents.Array();
  for (UActorComponent* Component : Components) {
    // Ends play for just those components that began it. Unlike BeginPlay it does not ask IsValid,
    // so a component already marked as garbage still gets its end.
    if (Component != nullptr && Component->HasBegunPlay()) FEngineAccess::EndComponentPlay(Component, EndPlayReason);
  }
  FEngineAccess::CallBlueprintEvent(this, TEXT("ReceiveEndPlay"), EndPlayReason);
}

// Completes a spawn exactly once; a second call is fatal. The garbage checks stop the sequence if
// the actor was destroyed beforehand or by its construction script.
void AActor::FinishSpawning(const FTransform& UserTransform, bool bIsDefaultTransform,
                            const FComponentInstanceDataCache*, ESpawnActorScaleMethod TransformScaleMethod) {
  if (bActorInitialized) LowLevelFatalError(TEXT("FinishSpawning of %s, whose spawn is finished"), *GetName());
  if (IsGarbage()) return;
  if (!bIsDefaultTransform) FEngineAccess::PlaceRoot(this, UserTransform, TransformScaleMethod);
  bActorInitialized = true;
  FEngineAccess::RegisterComponents(this);
  FEngineAccess::CallBlueprintEvent(this, TEXT("UserConstructionScript"));
  if (IsGarbage()) return;
  PostInitializeComponents();
  UWorld* World = GetWorld();
  // In a world that has not begun play the actor is only initialized here.
  // PostInitializeComponents may have destroyed it, hence the last check.
  if (World != nullptr && World->HasBegunPlay() && IsValid(this)) DispatchBeginPlay();
}

void AActor::DispatchBeginPlay() {
  if (bHasBegunPlay || bBeingDestroyed) return;
  // Set first, so that a Destroy from inside BeginPlay ends play.
  bHasBegunPlay = true;
  // AActor::BeginPlay sets this flag, so if it is still false after the call, an override did not
  // call its base.
  bBeginPlayRouted = false;
  BeginPlay();
  if (!bBeginPlayRouted) UE_LOG(LogActor, Error, TEXT("%s failed to route BeginPlay"), *GetName());
}

void AActor::RouteEndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (!bHasBegunPlay) return;
  // Cleared before the call, so a Destroy from inside EndPlay does not end play a second time.
  bHasBegunPlay = false;
  bEndPlayRouted = false;
  EndPlay(EndPlayReason);
  if (!bEndPlayRouted) UE_LOG(LogActor, Error, TEXT("%s failed to route EndPlay"), *GetName());
}

bool AActor::Destroy(bool, bool) {
  if (bBeingDestroyed || IsGarbage()) return true;
  // Set first, so a nested Destroy returns at once and DispatchBeginPlay refuses to start. Play
  // ends while the components are still registered, and the garbage marks come last.
  bBeingDestroyed = true;
  RouteEndPlay(EEndPlayReason::Destroyed);
  Destroyed();
  FEngineAccess::UnregisterComponents(this);
  for (UActorComponent* Component : OwnedComponents)
    if (Component != nullptr) Component->MarkAsGarbage();
  MarkAsGarbage();
  return true;
}

namespace nolva::platform::engine {

// Calls an optional script event by name; an object without such a function is left alone.
// Argument is ignored when the event takes no parameters.
void FEngineAccess::CallBlueprintEvent(UObject* Object, const TCHAR* Name, int64 Argument) {
  UFunction* Function = Object->FindFunction(FName(Name));
  if (Function == nullptr) return;
  if (Function->ParmsSize == 0) {
    Object->ProcessEvent(Function, nullptr);
    return;
  }
  // The one parameter an event of the life cycle has is the end-play reason.
  FProperty* Parameter = *TFieldIterator<FProperty>(Function);
  auto* Number = CastField<FNumericProperty>(Parameter);
  // Zeroed and aligned to 16 bytes, so one integer of any usual width fits. Anything else,
  // including a negative Argument, is fatal before the call.
  alignas(16) uint8 Block[16] = {};
  if (Argument < 0 || Function->NumParms != 1 || Number == nullptr || !Number->IsInteger() ||
      Function->ParmsSize > sizeof(Block))
    LowLevelFatalError(TEXT("the event %s of %s has parameters it cannot be given"), Name, *Object->GetName());
  Number->SetIntPropertyValue(Number->ContainerPtrToValuePtr<void>(Block), Argument);
  Object->ProcessEvent(Function, Block);
}

void FEngineAccess::PlaceRoot(AActor* Actor, const FTransform& Transform, ESpawnActorScaleMethod ScaleMethod) {
  // Without a root, the first scene component found becomes the root. An actor with none at all
  // cannot be placed and is left as it is.
  if (Actor->RootComponent == nullptr) Actor->RootComponent = Actor->FindComponentByClass<USceneComponent>();
  USceneComponent* Root = Actor->RootComponent;
  if (Root == nullptr) return;
  FTransform Placed = Transform;
  // The root's own scale is normally multiplied in: root scale 2 and spawn scale 3 give 6. With
  // OverrideRootScale the result is 3.
  if (ScaleMethod != ESpawnActorScaleMethod::OverrideRootScale)
    Placed.SetScale3D(Root->GetComponentScale() * Transform.GetScale3D());
  Root->SetWorldTransform(Placed);
}

}  // namespace nolva::platform::engine
