// The clock seam of the executors, timers and reliable-UDP protocol code: they read time only through a
// Clock, so that tests and simulations drive it (ManualClock) instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>

namespace nolva::net::util
{

// Milliseconds (the unit of every configured time-out) in each reading's unit.
inline constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
inline constexpr std::int64_t kTicksPerMillisecond = 10'000;

// Two clock readings; an empty function reads the real clock.
struct Clock
{
    // Nanoseconds of a monotonic clock (executor deadlines, EAK pacing).
    std::function<std::int64_t()> monotonic;
    // 100-nanosecond ticks since 1970-01-01 UTC (reliable-UDP resend deadlines).
    std::function<std::int64_t()> system;

    std::int64_t MonotonicNanoseconds() const { return monotonic ? monotonic() : RealMonotonicNanoseconds(); }
    std::int64_t SystemTicks() const { return system ? system() : RealSystemTicks(); }

    static std::int64_t RealMonotonicNanoseconds();
    static std::int64_t RealSystemTicks();
};

} // namespace nolva::net::util
