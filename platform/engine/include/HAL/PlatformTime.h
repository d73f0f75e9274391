// FPlatformTime::Seconds: a monotonic clock in seconds, for measuring intervals.
#pragma once

#include "CoreTypes.h"

struct FPlatformTime {
  static double Seconds();
};
