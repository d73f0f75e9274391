// UMovementComponent: moves its UpdatedComponent (the owner's root, taken at registration) by Velocity.
#pragma once

#include "Components/SceneComponent.h"

class UMovementComponent : public UActorComponent {
  GENERATED_BODY()
 public:
  UMovementComponent();

  USceneComponent* UpdatedComponent = nullptr;
  FVector Velocity;

  // The world's gravity (UWorld::GetGravityZ), 0 without a world.
  virtual float GetGravityZ() const;
  virtual float GetMaxSpeed() const { return 0.f; }
  // Copies Velocity into the updated component's ComponentVelocity.
  virtual void UpdateComponentVelocity();
  void OnRegister() override;
};

class UPawnMovementComponent : public UMovementComponent {
  GENERATED_BODY()
};
