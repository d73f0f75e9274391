// Test hooks of spawning: a refused spawn, and an actor spawned as if placed in a level.
#pragma once

#include "Engine/World.h"

namespace nolva::platform::engine {

// The next SpawnActor (or SpawnLoadedActor) in World returns null and makes nothing.
void FailNextSpawn(UWorld* World);

// Spawns like UWorld::SpawnActor, with the actor flagged RF_WasLoaded before its components register.
AActor* SpawnLoadedActor(UWorld* World, UClass* Class, const FTransform* Transform = nullptr,
                         const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());

}  // namespace nolva::platform::engine
