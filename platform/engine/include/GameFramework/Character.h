// ACharacter: a pawn with a capsule root, a UCharacterMovementComponent and a USkeletalMeshComponent.
// MovementModeChangedDelegate broadcasts (the character, the previous mode, the previous custom mode) from
// OnMovementModeChanged, whenever the mode really changes.
#pragma once

#include "Components/CapsuleComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Delegates/Delegate.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Pawn.h"

class ACharacter;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FMovementModeChangedSignature, ACharacter*, Character, EMovementMode,
                                               PrevMovementMode, uint8, PreviousCustomMode);

class ACharacter : public APawn {
  GENERATED_BODY()
 public:
  ACharacter();

  // Set by Jump, cleared by StopJumping and after the movement tick that handled it.
  bool bPressedJump = false;
  FMovementModeChangedSignature MovementModeChangedDelegate;

  UCapsuleComponent* GetCapsuleComponent() const { return CapsuleComponent; }
  UCharacterMovementComponent* GetCharacterMovement() const { return CharacterMovement; }
  USkeletalMeshComponent* GetMesh() const { return Mesh; }
  UPawnMovementComponent* GetMovementComponent() const override { return CharacterMovement; }

  virtual void Jump() { bPressedJump = true; }
  virtual void StopJumping() { bPressedJump = false; }
  // On the ground.
  bool CanJump() const;
  virtual void OnMovementModeChanged(EMovementMode PrevMovementMode, uint8 PreviousCustomMode = 0);

 private:
  friend class nolva::platform::engine::FEngineAccess;
  UCapsuleComponent* CapsuleComponent = nullptr;
  UCharacterMovementComponent* CharacterMovement = nullptr;
  USkeletalMeshComponent* Mesh = nullptr;
};
