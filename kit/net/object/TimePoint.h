// The kit's point in time: 100-ns ticks of the system clock since 1970-01-01 UTC, on every platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace nolva::net::object
{

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Ticks>;

} // namespace nolva::net::object
