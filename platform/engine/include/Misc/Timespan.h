// FTimespan: a signed duration in ticks of 100 ns.
#pragma once

#include <compare>

#include "CoreTypes.h"

namespace ETimespan {
// Holds a duration as one integer tick count, with these constants as the shared scale between
// ticks and larger units. Addition, subtraction and comparison work on the integer and are exact;
// only conversions through double can round.
inline constexpr int64 TicksPerMillisecond = 10000;
inline constexpr int64 TicksPerSecond = 10000000;
inline constexpr int64 TicksPerMinute = 600000000;
inline constexpr int64 TicksPerHour = 36000000000;
inline constexpr int64 TicksPerDay = 864000000000;
}  // namespace ETimespan

class FTimespan {
 public:
  constexpr FTimespan() = default;
  constexpr explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
  // The cast drops any part below one tick, towards zero: 0.00000015 seconds is about 1.5 ticks
  // and becomes 1. The scaled value must be finite and fit in int64, as the conversion is
  // undefined otherwise.
  static FTimespan FromSeconds(double Seconds) {
    return FTimespan(static_cast<int64>(Seconds * ETimespan::TicksPerSecond));
  }
  static FTimespan FromMilliseconds(double Ms) {
    return FTimespan(static_cast<int64>(Ms * ETimespan::TicksPerMillisecond));
  }
  static constexpr FTimespan Zero() { return FTimespan(0); }
  constexpr int64 GetTicks() const { return Ticks; }
  double GetTotalSeconds() const { return static_cast<double>(Ticks) / ETimespan::TicksPerSecond; }
  double GetTotalMilliseconds() const { return static_cast<double>(Ticks) / ETimespan::TicksPerMillisecond; }
  constexpr FTimespan operator+(FTimespan O) const { return FTimespan(Ticks + O.Ticks); }
  constexpr FTimespan operator-(FTimespan O) const { return FTimespan(Ticks - O.Ticks); }
  constexpr FTimespan operator-() const { return FTimespan(-Ticks); }
  // Defaulting <=> also supplies ==, both on the tick count.
  constexpr auto operator<=>(const FTimespan&) const = default;

 private:
  int64 Ticks = 0;
};
