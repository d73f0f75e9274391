// FBodyInstance: a primitive's physics settings. Stored, never simulated.
#pragma once

#include "CoreTypes.h"

struct FBodyInstance {
  FBodyInstance() : bSimulatePhysics(0) {}
  uint8 bSimulatePhysics : 1;
};
