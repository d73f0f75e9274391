// AController: possesses at most one pawn, and a pawn is possessed by at most one controller; possessing a
// pawn another controller holds takes it from that one. A destroyed controller lets its pawn go, so that the
// pawn can take a new one.
#pragma once

#include "GameFramework/Actor.h"

class APawn;

class AController : public AActor {
  GENERATED_BODY()
 public:
  APawn* GetPawn() const { return Pawn; }
  template <typename T>
  T* GetPawn() const {
    return Cast<T>(Pawn);
  }
  void Possess(APawn* InPawn);
  void UnPossess();
  void Destroyed() override { UnPossess(); }

 private:
  friend class nolva::platform::engine::FEngineAccess;
  APawn* Pawn = nullptr;
};
