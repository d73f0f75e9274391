// AActor: an object placed in a world, with its components. Spawned by UWorld::SpawnActor (Engine/World.h).
// Its place is its root component's (the one set in its constructor, else its first scene component); an
// actor without one has no place, so a spawn transform is not kept. A spawn makes the actor and places its
// root; FinishSpawning (at once, or by the caller after a deferred spawn) registers the components, runs the
// construction script and PostInitializeComponents and, in a world that has begun play, BeginPlay.
// BeginPlay runs the components' BeginPlay in creation order, then the Blueprint event "ReceiveBeginPlay";
// EndPlay runs their EndPlay with the same reason, then "ReceiveEndPlay". Destroy ends play at once
// (EEndPlayReason::Destroyed), unregisters the components and marks actor and components as garbage; the
// world drops it from its actor list at the end of the frame.
#pragma once

#include "Components/SceneComponent.h"
#include "Containers/EnumAsByte.h"
#include "Containers/Set.h"
#include "Templates/SubclassOf.h"

class UWorld;
class APlayerController;
class FComponentInstanceDataCache;
struct FHitResult;

class AActor : public UObject {
  GENERATED_BODY()
 public:
  AActor();

  // Remove drops every copy.
  TArray<FName> Tags;
  TEnumAsByte<EAutoReceiveInput::Type> AutoReceiveInput = EAutoReceiveInput::Disabled;

  AActor* GetOwner() const { return Owner; }
  void SetOwner(AActor* NewOwner) { Owner = NewOwner; }
  bool IsActorTickEnabled() const { return bTickEnabled; }
  void SetActorTickEnabled(bool bEnabled) { bTickEnabled = bEnabled; }
  bool HasActorBegunPlay() const { return bHasBegunPlay; }
  bool IsActorBeingDestroyed() const { return bBeingDestroyed; }
  bool ActorHasTag(FName Tag) const { return !Tag.IsNone() && Tags.Contains(Tag); }
  bool IsHidden() const { return bHidden; }
  void SetActorHiddenInGame(bool bNewHidden) { bHidden = bNewHidden; }
  bool GetActorEnableCollision() const { return bActorEnableCollision; }
  void SetActorEnableCollision(bool bNewActorEnableCollision) { bActorEnableCollision = bNewActorEnableCollision; }
  // Input is not read; only the flag is kept.
  void DisableInput(APlayerController* /*PlayerController*/) { bInputEnabled = false; }
  void EnableInput(APlayerController* /*PlayerController*/) { bInputEnabled = true; }
  bool IsInputEnabled() const { return bInputEnabled; }

  USceneComponent* GetRootComponent() const { return RootComponent; }
  bool SetRootComponent(USceneComponent* NewRootComponent);

  // The root's; without a root the getters give zero (identity for the transform and rotation, one for the
  // scale) and the setters return false.
  FTransform GetActorTransform() const;
  FVector GetActorLocation() const;
  FRotator GetActorRotation() const;
  FQuat GetActorQuat() const;
  FVector GetActorScale3D() const;
  FVector GetVelocity() const;
  // Nothing sweeps: the move is a teleport whatever bSweep says, and OutSweepHitResult is left alone.
  bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                        ETeleportType Teleport = ETeleportType::None);
  bool SetActorRotation(FRotator NewRotation, ETeleportType Teleport = ETeleportType::None);
  bool SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport = ETeleportType::None);
  bool SetActorLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep = false,
                                   FHitResult* OutSweepHitResult = nullptr,
                                   ETeleportType Teleport = ETeleportType::None);
  bool SetActorScale3D(FVector NewScale3D);
  bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                         ETeleportType Teleport = ETeleportType::None);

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

  // Finishes a deferred spawn (fatal for an actor whose spawn is finished): places the root at
  // UserTransform (unless bIsDefaultTransform keeps the spawn's), registers the components, runs
  // "UserConstructionScript" when registered and PostInitializeComponents, and, in a world that has begun
  // play, BeginPlay.
  void FinishSpawning(const FTransform& UserTransform, bool bIsDefaultTransform = false,
                      const FComponentInstanceDataCache* InstanceDataCache = nullptr,
                      ESpawnActorScaleMethod TransformScaleMethod = ESpawnActorScaleMethod::OverrideRootScale);
  bool IsActorInitialized() const { return bActorInitialized; }

  // Called by the world: BeginPlay with the routing check.
  void DispatchBeginPlay();
  // Called by the world and by Destroy: EndPlay with the routing check, once per begun play.
  void RouteEndPlay(const EEndPlayReason::Type EndPlayReason);

  virtual void PostInitializeComponents() {}
  virtual void Tick(float /*DeltaSeconds*/) {}
  // Called once by Destroy, after EndPlay and before the components unregister.
  virtual void Destroyed() {}

 protected:
  virtual void BeginPlay();
  virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);

  USceneComponent* RootComponent = nullptr;

 private:
  friend class nolva::platform::engine::FEngineAccess;
  TSet<UActorComponent*> OwnedComponents;
  AActor* Owner = nullptr;
  bool bTickEnabled = true;
  bool bHasBegunPlay = false;
  bool bBeingDestroyed = false;
  bool bBeginPlayRouted = false;
  bool bEndPlayRouted = false;
  bool bHidden = false;
  bool bActorEnableCollision = true;
  bool bInputEnabled = true;
  bool bActorInitialized = false;
};
