/*
 * Implements the components that have a place in the world. Scene components store a world
 * transform, and the setters refresh the bounds after each change; primitives and capsules supply
 * their own bounds. Child-actor and skeletal-mesh components create their actor or animation
 * instance when they register and let go of it when they unregister. Giving them another class
 * while registered replaces it at once.
 */
#include "Components/SceneComponent.h"

#include "Animation/AnimInstance.h"
#include "Components/CapsuleComponent.h"
#include "Components/ChildActorComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Engine/World.h"
#include "EngineAccess.h"
#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(USceneComponent, UActorComponent, "/Script/Engine",
                      [](auto& C) { C.Property(TEXT("ComponentVelocity"), &USceneComponent::ComponentVelocity); });
IMPLEMENT_NOLVA_CLASS(UPrimitiveComponent, USceneComponent, "/Script/Engine")
IMPLEMENT_NOLVA_CLASS(UCapsuleComponent, UPrimitiveComponent, "/Script/Engine")
IMPLEMENT_NOLVA_CLASS(UChildActorComponent, USceneComponent, "/Script/Engine", [](auto& C) {
  using nolva::platform::engine::FEngineAccess;
  C.Property(TEXT("ChildActorClass"), FEngineAccess::ChildActorClassMember());
  C.Property(TEXT("ChildActor"), FEngineAccess::ChildActorMember());
});
IMPLEMENT_NOLVA_CLASS(USkeletalMeshComponent, UPrimitiveComponent, "/Script/Engine", [](auto& C) {
  using nolva::platform::engine::FEngineAccess;
  C.Property(TEXT("AnimClass"), FEngineAccess::AnimClassMember());
  C.Property(TEXT("AnimScriptInstance"), FEngineAccess::AnimScriptInstanceMember());
});
IMPLEMENT_NOLVA_CLASS(UAnimInstance, UObject, "/Script/Engine")

USceneComponent::USceneComponent() = default;

void USceneComponent::SetWorldTransform(const FTransform& NewTransform) {
  ComponentToWorld = NewTransform;
  UpdateBounds();
}
void USceneComponent::SetWorldLocation(const FVector& NewLocation) {
  ComponentToWorld.SetLocation(NewLocation);
  UpdateBounds();
}
void USceneComponent::SetWorldRotation(const FQuat& NewRotation) {
  ComponentToWorld.SetRotation(NewRotation);
  UpdateBounds();
}
void USceneComponent::SetWorldScale3D(const FVector& NewScale) {
  ComponentToWorld.SetScale3D(NewScale);
  UpdateBounds();
}
void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation) {
  // Both parts are set before the bounds are worked out, so they are computed once and from the
  // final transform.
  ComponentToWorld.SetLocation(NewLocation);
  ComponentToWorld.SetRotation(NewRotation.Quaternion());
  UpdateBounds();
}

// During construction a virtual call reaches no further than the class being built, so this gives
// the bounds of a bare primitive. UCapsuleComponent therefore updates them again in its own
// constructor.
UPrimitiveComponent::UPrimitiveComponent() { Bounds = CalcBounds(GetComponentTransform()); }

FBodyInstance* UPrimitiveComponent::GetBodyInstance(FName, bool, int32) const {
  // There is one body for the whole component, so bone name and index make no difference. The
  // const_cast lets callers change it through a const method.
  return const_cast<FBodyInstance*>(&BodyInstance);
}

FVector UPrimitiveComponent::GetPhysicsAngularVelocityInDegrees(FName) const {
  // The velocity is stored in radians; the degree methods convert on the way in and out, so 180
  // degrees is kept as pi.
  return AngularVelocity * (180.0 / UE_PI);
}

void UPrimitiveComponent::SetPhysicsAngularVelocityInDegrees(FVector NewAngVel, bool bAddToCurrent, FName BoneName) {
  SetPhysicsAngularVelocityInRadians(NewAngVel * (UE_PI / 180.0), bAddToCurrent, BoneName);
}

void UPrimitiveComponent::SetPhysicsAngularVelocityInRadians(FVector NewAngVel, bool bAddToCurrent, FName) {
  AngularVelocity = bAddToCurrent ? AngularVelocity + NewAngVel : NewAngVel;
}

FBoxSphereBounds UPrimitiveComponent::CalcBounds(const FTransform& LocalToWorld) const {
  // A bare primitive has no shape, so its bounds are a single point at its location.
  return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector, 0.0);
}

void UPrimitiveComponent::UpdateBounds() { Bounds = CalcBounds(GetComponentTransform()); }

UCapsuleComponent::UCapsuleComponent() { UpdateBounds(); }

void UCapsuleComponent::InitCapsuleSize(float InRadius, float InHalfHeight) {
  CapsuleRadius = FMath::Max(0.f, InRadius);
  // The half height includes the round ends, so it cannot be less than the radius: a radius of 50
  // with a half height of 20 becomes 50 and 50, a sphere. A negative radius has become 0 by then.
  CapsuleHalfHeight = FMath::Max(CapsuleRadius, InHalfHeight);
  UpdateBounds();
}

void UCapsuleComponent::SetCapsuleSize(float InRadius, float InHalfHeight, bool) {
  InitCapsuleSize(InRadius, InHalfHeight);
}

float UCapsuleComponent::GetScaledCapsuleRadius() const {
  const FVector Scale = GetComponentScale();
  // A capsule stays round, so the smaller of the two horizontal scales counts: radius 34 at scale
  // (2, 3, 1) gives 68. Abs lets mirrored, negative scales work.
  return CapsuleRadius * static_cast<float>(FMath::Min(FMath::Abs(Scale.X), FMath::Abs(Scale.Y)));
}

float UCapsuleComponent::GetScaledCapsuleHalfHeight() const {
  return CapsuleHalfHeight * static_cast<float>(FMath::Abs(GetComponentScale().Z));
}

FBoxSphereBounds UCapsuleComponent::CalcBounds(const FTransform& LocalToWorld) const {
  const FVector Scale = LocalToWorld.GetScale3D();
  const double Radius = CapsuleRadius * FMath::Min(FMath::Abs(Scale.X), FMath::Abs(Scale.Y));
  const double HalfHeight = CapsuleHalfHeight * FMath::Abs(Scale.Z);
  // The sphere radius is the distance from the centre to the capsule's tip. Radius 34 and half
  // height 88 at scale (1, 1, 2) give a box extent of (34, 34, 176) and a sphere of 176.
  return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector(Radius, Radius, HalfHeight), HalfHeight);
}

UChildActorComponent::UChildActorComponent() = default;

void UChildActorComponent::SetChildActorClass(TSubclassOf<AActor> InClass) {
  ChildActorClass = InClass.Get();
  // Before registration the class is just stored, and OnRegister spawns the actor. Afterwards the
  // old child is replaced even if the class is the same, and a null class leaves no child.
  if (!IsRegistered()) return;
  DestroyChildActor();
  CreateChildActor();
}

void UChildActorComponent::OnRegister() {
  USceneComponent::OnRegister();
  CreateChildActor();
}

void UChildActorComponent::OnUnregister() {
  // The reverse of OnRegister: the child goes before the base class unregisters.
  DestroyChildActor();
  USceneComponent::OnUnregister();
}

void UChildActorComponent::CreateChildActor() {
  UWorld* World = GetWorld();
  if (ChildActorClass == nullptr || World == nullptr) return;
  FActorSpawnParameters Parameters;
  Parameters.Owner = GetOwner();
  Parameters.TransformScaleMethod = ESpawnActorScaleMethod::OverrideRootScale;
  // The component's transform is read once, at the spawn.
  ChildActor = World->SpawnActor(ChildActorClass, &GetComponentTransform(), Parameters);
}

void UChildActorComponent::DestroyChildActor() {
  if (ChildActor != nullptr) ChildActor->Destroy();
  // Cleared so that a repeated call does not destroy the same actor again.
  ChildActor = nullptr;
}

USkeletalMeshComponent::USkeletalMeshComponent() = default;

void USkeletalMeshComponent::SetAnimInstanceClass(UClass* NewClass) {
  // Setting the same class again keeps the running instance and its state.
  if (NewClass == AnimClass) return;
  AnimClass = NewClass;
  if (IsRegistered()) InitAnim();
}

void USkeletalMeshComponent::OnRegister() {
  UPrimitiveComponent::OnRegister();
  InitAnim();
}

void USkeletalMeshComponent::OnUnregister() {
  AnimScriptInstance = nullptr;
  UPrimitiveComponent::OnUnregister();
}

void USkeletalMeshComponent::InitAnim() {
  // The old instance is dropped first, so a class that is null, abstract or no animation class
  // leaves none behind. A new one gets this component as its outer, which GetOwningComponent
  // relies on.
  AnimScriptInstance = nullptr;
  if (AnimClass != nullptr && AnimClass->IsChildOf(UAnimInstance::StaticClass()) &&
      !AnimClass->HasAnyClassFlags(CLASS_Abstract))
    AnimScriptInstance = NewObject<UAnimInstance>(this, AnimClass);
}

USkeletalMeshComponent* UAnimInstance::GetOwningComponent() const { return Cast<USkeletalMeshComponent>(GetOuter()); }

AActor* UAnimInstance::GetOwningActor() const {
  const USkeletalMeshComponent* Mesh = GetOwningComponent();
  // An instance whose outer is not a skeletal mesh component has no owning actor.
  return Mesh != nullptr ? Mesh->GetOwner() : nullptr;
}
