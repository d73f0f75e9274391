// The one piece of geometry a world has: a horizontal floor plane, none until set.
#pragma once

#include "Engine/World.h"

namespace nolva::platform::engine {

void SetFloorHeight(UWorld* World, double Z);
void ClearFloor(UWorld* World);
// Whether the world has a floor, and its height in OutZ.
bool GetFloorHeight(const UWorld* World, double& OutZ);
// The world's last LineTraceSingleByChannel, with the number of traces so far.
const FLineTraceRecord& GetLastLineTrace(const UWorld* World);

}  // namespace nolva::platform::engine
