// The clock seam of the executors, timers and reliable-UDP protocol code: they read time only through a
// Clock, so that tests and simulations drive it (ManualClock) instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>

namespace nolva::net::util
{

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
