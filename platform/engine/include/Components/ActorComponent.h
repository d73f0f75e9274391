// UActorComponent: a part of an actor. A component made with an actor as its outer (as a default subobject
// in the actor's constructor) joins that actor's components in creation order. Its life with the actor:
// registered at spawn (OnRegister, then InitializeComponent when bWantsInitializeComponent), BeginPlay with
// the actor, TickComponent each frame while it can ever tick, its tick is enabled and it has begun play,
// EndPlay with the actor's reason, unregistered (OnUnregister) when the actor is destroyed.
// An override of BeginPlay or EndPlay that does not reach the base gets an error line "<name> failed to
// route BeginPlay" (or EndPlay).
#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class AActor;

namespace nolva::platform::engine {
class FEngineAccess;
}

class UActorComponent : public UObject {
  GENERATED_BODY()
 public:
  UActorComponent();

  FActorComponentTickFunction PrimaryComponentTick;
  bool bWantsInitializeComponent = false;

  AActor* GetOwner() const { return Owner; }
  bool IsRegistered() const { return bRegistered; }
  bool HasBeenInitialized() const { return bInitialized; }
  bool HasBegunPlay() const { return bHasBegunPlay; }
  void SetComponentTickEnabled(bool bEnabled) { PrimaryComponentTick.SetTickFunctionEnable(bEnabled); }
  bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }

  virtual void OnRegister() {}
  virtual void InitializeComponent() { bInitialized = true; }
  virtual void BeginPlay();
  virtual void TickComponent(float /*DeltaTime*/, ELevelTick /*TickType*/,
                             FActorComponentTickFunction* /*ThisTickFunction*/) {}
  virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
  virtual void OnUnregister() {}

 private:
  friend class nolva::platform::engine::FEngineAccess;
  AActor* Owner = nullptr;
  bool bRegistered = false;
  bool bInitialized = false;
  bool bHasBegunPlay = false;
};
