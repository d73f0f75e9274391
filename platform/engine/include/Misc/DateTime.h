// FDateTime: int64 ticks of 100 ns since 0001-01-01 00:00 (proleptic Gregorian). UtcNow and Now read
// through the stand-in's clock seam (nolva/platform/engine/DateTimeClock.h), the system clock by default.
#pragma once

#include "Misc/Timespan.h"

class FDateTime {
 public:
  constexpr FDateTime() = default;
  constexpr explicit FDateTime(int64 InTicks) : Ticks(InTicks) {}
  // A date outside years 1 to 9999 or a field out of range is a fatal error.
  FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0,
            int32 Millisecond = 0);

  static constexpr int64 UnixEpochTicks = 621355968000000000;

  static FDateTime UtcNow();
  // UtcNow shifted by the system's local offset.
  static FDateTime Now();
  static FDateTime FromUnixTimestamp(int64 Seconds) {
    return FDateTime(UnixEpochTicks + Seconds * ETimespan::TicksPerSecond);
  }
  static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);
  static int32 DaysInMonth(int32 Year, int32 Month);
  static bool IsLeapYear(int32 Year);

  constexpr int64 GetTicks() const { return Ticks; }
  int64 ToUnixTimestamp() const { return (Ticks - UnixEpochTicks) / ETimespan::TicksPerSecond; }
  void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
  int32 GetYear() const;
  int32 GetMonth() const;
  int32 GetDay() const;
  int32 GetHour() const { return static_cast<int32>(Ticks / ETimespan::TicksPerHour % 24); }
  int32 GetMinute() const { return static_cast<int32>(Ticks / ETimespan::TicksPerMinute % 60); }
  int32 GetSecond() const { return static_cast<int32>(Ticks / ETimespan::TicksPerSecond % 60); }
  int32 GetMillisecond() const { return static_cast<int32>(Ticks / ETimespan::TicksPerMillisecond % 1000); }

  constexpr FDateTime operator+(FTimespan Span) const { return FDateTime(Ticks + Span.GetTicks()); }
  constexpr FDateTime operator-(FTimespan Span) const { return FDateTime(Ticks - Span.GetTicks()); }
  constexpr FTimespan operator-(FDateTime Other) const { return FTimespan(Ticks - Other.Ticks); }
  FDateTime& operator+=(FTimespan Span) { return *this = *this + Span; }
  constexpr auto operator<=>(const FDateTime&) const = default;

 private:
  int64 Ticks = 0;

  friend struct FDateTimeMembers;
};

// The member's pointer, for the reflection of the built-in DateTime struct.
struct FDateTimeMembers {
  static constexpr auto Ticks() { return &FDateTime::Ticks; }
};
