// Hooks of the collector for the stand-in's later modules and the headless game: extra roots (the game
// instance, the world and its actors) and the shutdown that destroys every object but the reflection data.
#pragma once

#include "Containers/Array.h"
#include "Templates/Function.h"
#include "UObject/Object.h"

namespace nolva::platform::engine {

using FRootProvider = TFunction<void(TArray<UObject*>& OutRoots)>;
// Returns a handle for RemoveGarbageCollectionRoots.
int32 AddGarbageCollectionRoots(FRootProvider Provider);
void RemoveGarbageCollectionRoots(int32 Handle);

// Destroys every object, class default objects included, as a collection would; classes, structs, enums,
// functions and packages live on, and the per-class name counters restart.
void DestroyAllObjects();

// Objects alive in the registry (reflection data included), for tests.
int32 GetLiveObjectCount();

}  // namespace nolva::platform::engine
