// Calendar arithmetic of FDateTime (days from a civil date and back), the clock seam and the monotonic clock.
#include "Misc/DateTime.h"

#include <chrono>
#include <ctime>

#include "HAL/PlatformTime.h"
#include "nolva/platform/engine/DateTimeClock.h"
#include "nolva/platform/engine/FatalErrorCore.h"

namespace {

// Days between 0001-01-01, where the ticks start, and 1970-01-01, where the civil-date helpers
// have day zero.
constexpr int64 DaysFrom0001To1970 = 719162;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64 DaysFromCivil(int64 Y, int64 M, int64 D) {
  // Years are counted from March, which puts the leap day at the end of the year; January and
  // February belong to the year before.
  Y -= M <= 2 ? 1 : 0;
  // Rounds down for negative years as well, so the year of the era stays within 0 to 399.
  const int64 Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int64 YearOfEra = Y - Era * 400;
  // Day of the year counted from 1 March as 0; 1 January gives (153 * 10 + 2) / 5 = 306.
  const int64 DayOfYear = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int64 DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  // An era of 400 years has 146097 days. For 1970-01-01 the sum is 4 * 146097 + 135080 = 719468,
  // and the subtraction makes it day 0.
  return Era * 146097 + DayOfEra - 719468;
}

void CivilFromDays(int64 Z, int32& OutY, int32& OutM, int32& OutD) {
  Z += 719468;
  const int64 Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const int64 DayOfEra = Z - Era * 146097;
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this gives
  // 145999 / 365 = 399; without the final term it would be 400, a year too far.
  const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  const int64 Mp = (5 * DayOfYear + 2) / 153;
  OutD = static_cast<int32>(DayOfYear - (153 * Mp + 2) / 5 + 1);
  // Mp counts months from March as 0, so 10 and 11 are January and February, which the next line
  // moves into the following civil year.
  OutM = static_cast<int32>(Mp < 10 ? Mp + 3 : Mp - 9);
  OutY = static_cast<int32>(YearOfEra + Era * 400 + (OutM <= 2 ? 1 : 0));
}

TFunction<FDateTime()>& Clock() {
  static TFunction<FDateTime()> Current;
  return Current;
}

FDateTime SystemUtcNow() {
  const auto Since = std::chrono::system_clock::now().time_since_epoch();
  // One tick is 100 nanoseconds.
  const int64 Ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(Since).count() / 100;
  return FDateTime(FDateTime::UnixEpochTicks + Ticks);
}

}  // namespace

bool FDateTime::IsLeapYear(int32 Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int32 FDateTime::DaysInMonth(int32 Year, int32 Month) {
  static constexpr int32 Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second,
                         int32 Millisecond) {
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month) &&
         Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59 && Millisecond >= 0 &&
         Millisecond <= 999;
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond) {
  // Must come before the arithmetic, which would quietly turn 31 April into 1 May.
  NOLVA_ENGINE_CHECK(Validate(Year, Month, Day, Hour, Minute, Second, Millisecond), "FDateTime given an invalid date");
  const int64 Days = DaysFromCivil(Year, Month, Day) + DaysFrom0001To1970;
  Ticks = Days * ETimespan::TicksPerDay + Hour * ETimespan::TicksPerHour + Minute * ETimespan::TicksPerMinute +
          Second * ETimespan::TicksPerSecond + Millisecond * ETimespan::TicksPerMillisecond;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const {
  // The division drops the time of day, leaving whole days since 0001-01-01.
  CivilFromDays(Ticks / ETimespan::TicksPerDay - DaysFrom0001To1970, OutYear, OutMonth, OutDay);
}

int32 FDateTime::GetYear() const {
  int32 Y, M, D;
  GetDate(Y, M, D);
  return Y;
}

int32 FDateTime::GetMonth() const {
  int32 Y, M, D;
  GetDate(Y, M, D);
  return M;
}

int32 FDateTime::GetDay() const {
  int32 Y, M, D;
  GetDate(Y, M, D);
  return D;
}

FDateTime FDateTime::UtcNow() { return Clock() ? Clock()() : SystemUtcNow(); }

// Builds on UtcNow, so an installed clock moves local time too. The zone offset is looked up for
// that very instant, daylight saving included, and the fraction of a second is kept from the UTC
// value.
FDateTime FDateTime::Now() {
  const FDateTime Utc = UtcNow();
  const std::time_t Seconds = static_cast<std::time_t>(Utc.ToUnixTimestamp());
  std::tm Local{};
  localtime_r(&Seconds, &Local);
  return Utc + FTimespan(static_cast<int64>(Local.tm_gmtoff) * ETimespan::TicksPerSecond);
}

// Comes from the steady clock, so it is unaffected by wall-clock changes or an installed clock;
// differences between two readings are what carry meaning.
double FPlatformTime::Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace nolva::platform::engine {
// Passing an empty function brings the system clock back, because UtcNow tests it before calling.
void SetDateTimeClock(TFunction<FDateTime()> UtcClock) { Clock() = std::move(UtcClock); }
}  // namespace nolva::platform::engine
