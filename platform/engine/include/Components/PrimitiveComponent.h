// UPrimitiveComponent: a scene component with a body and bounds. Physics state (the simulate flag and the
// angular velocity) is stored as set and never simulated; nothing collides with a primitive.
#pragma once

#include "Components/SceneComponent.h"
#include "Engine/EngineTypes.h"
#include "PhysicsEngine/BodyInstance.h"

class UPrimitiveComponent : public USceneComponent {
  GENERATED_BODY()
 public:
  UPrimitiveComponent();

  FBodyInstance BodyInstance;
  // Kept at the component's location; CalcBounds gives the extent.
  FBoxSphereBounds Bounds;

  // There is one body: the bone name and index are not read.
  FBodyInstance* GetBodyInstance(FName BoneName = NAME_None, bool bGetWelded = true,
                                 int32 BodyIndex = INDEX_NONE) const;
  void SetSimulatePhysics(bool bSimulate) { BodyInstance.bSimulatePhysics = bSimulate; }
  bool IsSimulatingPhysics(FName /*BoneName*/ = NAME_None) const { return BodyInstance.bSimulatePhysics; }
  FVector GetPhysicsAngularVelocityInRadians(FName /*BoneName*/ = NAME_None) const { return AngularVelocity; }
  FVector GetPhysicsAngularVelocityInDegrees(FName /*BoneName*/ = NAME_None) const;
  void SetPhysicsAngularVelocityInDegrees(FVector NewAngVel, bool bAddToCurrent = false, FName BoneName = NAME_None);
  void SetPhysicsAngularVelocityInRadians(FVector NewAngVel, bool bAddToCurrent = false, FName BoneName = NAME_None);
  ECollisionChannel GetCollisionObjectType() const { return ObjectType; }
  void SetCollisionObjectType(ECollisionChannel Channel) { ObjectType = Channel; }

  // The bounds at LocalToWorld; a bare primitive is a point.
  virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const;
  void UpdateBounds() override;

 private:
  FVector AngularVelocity;  // radians per second
  ECollisionChannel ObjectType = ECC_WorldStatic;
};
