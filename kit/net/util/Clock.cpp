// The real clocks behind the seam.
#include "net/util/Clock.h"

#include <chrono>

namespace nolva::net::util
{

std::int64_t Clock::RealMonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t Clock::RealSystemTicks()
{
    // system_clock counts from 1970-01-01 UTC on every platform since C++20.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace nolva::net::util
