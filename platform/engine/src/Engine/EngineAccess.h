// The Engine module's inner access to actors, components, worlds and the game instance: the life-cycle steps
// the world and the headless game run, and the member pointers the registrations reflect.
#pragma once

#include "Components/ChildActorComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameFramework/PlayerController.h"

namespace nolva::platform::engine {

class FEngineAccess {
 public:
  static constexpr auto ChildActorClassMember() { return &UChildActorComponent::ChildActorClass; }
  static constexpr auto ChildActorMember() { return &UChildActorComponent::ChildActor; }
  static constexpr auto AnimClassMember() { return &USkeletalMeshComponent::AnimClass; }
  static constexpr auto AnimScriptInstanceMember() { return &USkeletalMeshComponent::AnimScriptInstance; }
  static constexpr auto PawnMember() { return &AController::Pawn; }
  static constexpr auto PlayerControllerMember() { return &UWorld::PlayerController; }
  static constexpr auto CapsuleComponentMember() { return &ACharacter::CapsuleComponent; }
  static constexpr auto CharacterMovementMember() { return &ACharacter::CharacterMovement; }
  static constexpr auto MeshMember() { return &ACharacter::Mesh; }
  static void SetGravityZ(UWorld* World, float GravityZ) { World->GravityZ = GravityZ; }
  static void SetFloor(UWorld* World, bool bHasFloor, double Z) {
    World->bHasFloor = bHasFloor;
    World->FloorZ = Z;
  }
  static bool GetFloor(const UWorld* World, double& OutZ) {
    OutZ = World->FloorZ;
    return World->bHasFloor;
  }
  static const FLineTraceRecord& LastLineTrace(const UWorld* World) { return World->LastLineTrace; }
  // Spawns the world's player controller on first use.
  static APlayerController* LocalPlayerController(UWorld* World);
  static void SetPawn(AController* Controller, APawn* Pawn) { Controller->Pawn = Pawn; }
  static constexpr auto RootComponentMember() { return &AActor::RootComponent; }
  static constexpr auto OwnedComponentsMember() { return &AActor::OwnedComponents; }
  static constexpr auto ActorOwnerMember() { return &AActor::Owner; }
  static constexpr auto ActorsMember() { return &UWorld::Actors; }
  static constexpr auto ReferencedObjectsMember() { return &UGameInstance::ReferencedObjects; }

  static void AddComponent(AActor* Actor, UActorComponent* Component) {
    Component->Owner = Actor;
    Actor->OwnedComponents.Add(Component);
  }
  static void RegisterComponents(AActor* Actor);
  // Runs the Blueprint event Name when the object's class registers one; Argument (the end-play reason)
  // fills its one integer parameter, if it has one.
  static void CallBlueprintEvent(UObject* Object, const TCHAR* Name, int64 Argument = -1);
  // The root (the actor's own choice, else its first scene component) takes Transform.
  static void PlaceRoot(AActor* Actor, const FTransform& Transform, ESpawnActorScaleMethod ScaleMethod);
  static void UnregisterComponents(AActor* Actor);
  static void BeginComponentPlay(UActorComponent* Component);
  static void EndComponentPlay(UActorComponent* Component, EEndPlayReason::Type Reason);

  static AActor* SpawnActor(UWorld* World, UClass* Class, const FTransform* Transform,
                            const FActorSpawnParameters& SpawnParameters, EObjectFlags Flags);
  static void FailNextSpawn(UWorld* World) { World->bFailNextSpawn = true; }
  static UWorld* CreateWorld(UGameInstance* GameInstance);
  static void BeginWorldPlay(UWorld* World);
  // Ends play of every actor with Reason, unregisters their components and marks world, actors and
  // components as garbage.
  static void EndWorld(UWorld* World, EEndPlayReason::Type Reason);
  static void SetWorld(UGameInstance* GameInstance, UWorld* World) { GameInstance->World = World; }
};

}  // namespace nolva::platform::engine
