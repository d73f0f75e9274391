// USceneComponent: a component with a place. There is no attachment below an actor's root, so its transform
// is its world transform; an actor's location, rotation, scale and velocity are its root's.
#pragma once

#include "Components/ActorComponent.h"
#include "Math/Transform.h"

class USceneComponent : public UActorComponent {
  GENERATED_BODY()
 public:
  USceneComponent();

  // Set by movement (UpdateComponentVelocity); nothing reads it to move.
  FVector ComponentVelocity;

  const FTransform& GetComponentTransform() const { return ComponentToWorld; }
  FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
  FRotator GetComponentRotation() const { return ComponentToWorld.Rotator(); }
  FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
  FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
  FVector GetComponentVelocity() const { return ComponentVelocity; }

  void SetWorldTransform(const FTransform& NewTransform);
  void SetWorldLocation(const FVector& NewLocation);
  void SetWorldRotation(const FRotator& NewRotation) { SetWorldRotation(NewRotation.Quaternion()); }
  void SetWorldRotation(const FQuat& NewRotation);
  void SetWorldScale3D(const FVector& NewScale);
  void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);

  // Called after every change of the transform.
  virtual void UpdateBounds() {}

 private:
  FTransform ComponentToWorld;
};
