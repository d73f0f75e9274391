// Engine enums shared by actors and components.
#pragma once

#include "CoreTypes.h"
#include "Engine/EngineBaseTypes.h"

namespace EEndPlayReason {
enum Type : int { Destroyed, LevelTransition, EndPlayInEditor, RemovedFromWorld, Quit };
}
