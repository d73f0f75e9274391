// AActor: an object placed in a world, with its components. Spawned by UWorld::SpawnActor (Engine/World.h);
// without a root component (none in this stand-in yet) an actor has no place, so a spawn transform is not
// kept. BeginPlay runs the components' BeginPlay in creation order; EndPlay runs their EndPlay with the same
// reason. Destroy ends play at once (EEndPlayReason::Destroyed), unregisters the components and marks actor
// and components as garbage; the world drops it from its actor list at the end of the frame.
#pragma once

#include "Components/ActorComponent.h"
#include "Containers/Set.h"
#include "Templates/SubclassOf.h"

class UWorld;

class AActor : public UObject {
  GENERATED_BODY()
 public:
  AActor();

  AActor* GetOwner() const { return Owner; }
  void SetOwner(AActor* NewOwner) { Owner = NewOwner; }
  bool IsActorTickEnabled() const { return bTickEnabled; }
  void SetActorTickEnabled(bool bEnabled) { bTickEnabled = bEnabled; }
  bool HasActorBegunPlay() const { return bHasBegunPlay; }
  bool IsActorBeingDestroyed() const { return bBeingDestroyed; }

  // Creation order.
  const TSet<UActorComponent*>& GetComponents() const { return OwnedComponents; }
  // The first component in creation order that is a ComponentClass, or null.
  UActorComponent* FindComponentByClass(const TSubclassOf<UActorComponent> ComponentClass) const;
  template <typename T>
  T* FindComponentByClass() const {
    return static_cast<T*>(FindComponentByClass(T::StaticClass()));
  }

  // Returns true; a second call does nothing.
  bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);

  // Called by the world: BeginPlay with the routing check.
  void DispatchBeginPlay();
  // Called by the world and by Destroy: EndPlay with the routing check, once per begun play.
  void RouteEndPlay(const EEndPlayReason::Type EndPlayReason);

  virtual void PostInitializeComponents() {}
  virtual void Tick(float /*DeltaSeconds*/) {}

 protected:
  virtual void BeginPlay();
  virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);

 private:
  friend class nolva::platform::engine::FEngineAccess;
  TSet<UActorComponent*> OwnedComponents;
  AActor* Owner = nullptr;
  bool bTickEnabled = true;
  bool bHasBegunPlay = false;
  bool bBeingDestroyed = false;
  bool bBeginPlayRouted = false;
  bool bEndPlayRouted = false;
};
