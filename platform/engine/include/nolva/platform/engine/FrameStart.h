// Step 1 of every world tick: work that must run before the tick-dispatch event, registered by modules that
// sit beside the world (the HTTP module delivers its completions here). Hooks run in the order of adding.
#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

namespace nolva::platform::engine {

// Returns a handle for RemoveFrameStartHook.
int32 AddFrameStartHook(TFunction<void()> Hook);
void RemoveFrameStartHook(int32 Handle);
void RunFrameStartHooks();

}  // namespace nolva::platform::engine
