// Tick types and the tick function record that components carry.
#pragma once

#include "CoreTypes.h"

enum ELevelTick { LEVELTICK_TimeOnly = 0, LEVELTICK_ViewportsOnly = 1, LEVELTICK_All = 2, LEVELTICK_PauseTick = 3 };

struct FTickFunction {
  // Set in the owner's constructor: whether the owner ticks at all.
  bool bCanEverTick = false;
  bool bStartWithTickEnabled = true;
  void SetTickFunctionEnable(bool bEnabled) { bTickEnabled = bEnabled; }
  bool IsTickFunctionEnabled() const { return bTickEnabled; }

 private:
  bool bTickEnabled = true;
};

struct FActorComponentTickFunction : FTickFunction {};
