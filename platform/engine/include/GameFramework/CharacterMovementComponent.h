// UCharacterMovementComponent, kinematic. One tick: a pending jump on the ground sets Velocity.Z to
// JumpZVelocity and the mode to falling; falling adds gravity; the root moves by Velocity * DeltaTime; with a
// floor (nolva::platform::engine::SetFloorHeight), a falling capsule whose bottom reaches it lands (walking,
// Velocity.Z 0, the bottom on the floor) and a walking one whose bottom is above it falls; then
// UpdateComponentVelocity. Nothing else collides. A character begins play walking.
#pragma once

#include "Containers/EnumAsByte.h"
#include "GameFramework/MovementComponent.h"

class ACharacter;

class UCharacterMovementComponent : public UPawnMovementComponent {
  GENERATED_BODY()
 public:
  UCharacterMovementComponent();

  TEnumAsByte<EMovementMode> MovementMode = MOVE_None;
  uint8 CustomMovementMode = 0;
  float MaxWalkSpeed = 600.f;
  float MaxAcceleration = 2048.f;
  float JumpZVelocity = 420.f;

  // A real change calls the character's OnMovementModeChanged; entering walking zeroes Velocity.Z.
  void SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode = 0);
  // MaxWalkSpeed in every mode but MOVE_None (0).
  float GetMaxSpeed() const override;
  bool IsFalling() const { return MovementMode == MOVE_Falling; }
  bool IsMovingOnGround() const { return MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking; }
  // Sets the horizontal velocity: MoveVelocity limited to GetMaxSpeed, or in its direction at GetMaxSpeed when
  // forced. Velocity.Z is kept.
  void RequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed);
  ACharacter* GetCharacterOwner() const;

  void BeginPlay() override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
};
