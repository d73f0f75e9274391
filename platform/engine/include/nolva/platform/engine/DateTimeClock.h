// The clock seam of FDateTime: tests set a function giving the UTC ticks that UtcNow and Now read.
#pragma once

#include "Misc/DateTime.h"
#include "Templates/Function.h"

namespace nolva::platform::engine {

// An empty function restores the system clock.
void SetDateTimeClock(TFunction<FDateTime()> UtcClock);

}  // namespace nolva::platform::engine
