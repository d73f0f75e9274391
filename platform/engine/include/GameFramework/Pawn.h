// APawn: an actor a controller possesses. At begin play a pawn whose AutoPossessPlayer is not Disabled is
// possessed by the headless game's player controller (UWorld::GetFirstPlayerController); SpawnDefaultController
// gives a pawn without a controller one of its AIControllerClass.
#pragma once

#include "Containers/EnumAsByte.h"
#include "GameFramework/Actor.h"

class AController;
class UPawnMovementComponent;

class APawn : public AActor {
  GENERATED_BODY()
 public:
  APawn();

  TEnumAsByte<EAutoReceiveInput::Type> AutoPossessPlayer = EAutoReceiveInput::Disabled;
  EAutoPossessAI AutoPossessAI = EAutoPossessAI::PlacedInWorld;
  TSubclassOf<AController> AIControllerClass;
  AController* Controller = nullptr;

  AController* GetController() const { return Controller; }
  bool IsPawnControlled() const { return Controller != nullptr; }
  void SpawnDefaultController();
  // The first movement component in creation order, or null.
  virtual UPawnMovementComponent* GetMovementComponent() const;

  virtual void PossessedBy(AController* NewController) { Controller = NewController; }
  virtual void UnPossessed() { Controller = nullptr; }

 protected:
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
};
