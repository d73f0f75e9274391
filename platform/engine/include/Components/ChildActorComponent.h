// UChildActorComponent: spawns an actor of its class when it registers (owned by its actor, at its place) and
// destroys it when it unregisters; a new class while registered replaces the child.
#pragma once

#include "Components/SceneComponent.h"
#include "Templates/SubclassOf.h"

class UChildActorComponent : public USceneComponent {
  GENERATED_BODY()
 public:
  UChildActorComponent();

  void SetChildActorClass(TSubclassOf<AActor> InClass);
  TSubclassOf<AActor> GetChildActorClass() const { return ChildActorClass; }
  AActor* GetChildActor() const { return ChildActor; }

  void OnRegister() override;
  void OnUnregister() override;

 private:
  friend class nolva::platform::engine::FEngineAccess;
  void CreateChildActor();
  void DestroyChildActor();
  UClass* ChildActorClass = nullptr;
  AActor* ChildActor = nullptr;
};
