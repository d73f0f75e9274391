// The Engine module's inner access to actors, components, worlds and the game instance: the life-cycle steps
// the world and the headless game run, and the member pointers the registrations reflect.
#pragma once

#include "Engine/GameInstance.h"
#include "Engine/World.h"

namespace nolva::platform::engine {

class FEngineAccess {
 public:
  static constexpr auto OwnedComponentsMember() { return &AActor::OwnedComponents; }
  static constexpr auto ActorOwnerMember() { return &AActor::Owner; }
  static constexpr auto ActorsMember() { return &UWorld::Actors; }
  static constexpr auto ReferencedObjectsMember() { return &UGameInstance::ReferencedObjects; }

  static void AddComponent(AActor* Actor, UActorComponent* Component) {
    Component->Owner = Actor;
    Actor->OwnedComponents.Add(Component);
  }
  static void RegisterComponents(AActor* Actor);
  static void UnregisterComponents(AActor* Actor);
  static void BeginComponentPlay(UActorComponent* Component);
  static void EndComponentPlay(UActorComponent* Component, EEndPlayReason::Type Reason);

  static UWorld* CreateWorld(UGameInstance* GameInstance);
  static void BeginWorldPlay(UWorld* World);
  // Ends play of every actor with Reason, unregisters their components and marks world, actors and
  // components as garbage.
  static void EndWorld(UWorld* World, EEndPlayReason::Type Reason);
  static void SetWorld(UGameInstance* GameInstance, UWorld* World) { GameInstance->World = World; }
};

}  // namespace nolva::platform::engine
