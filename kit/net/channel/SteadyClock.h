// The clock seam of the channel layer: connect time-outs read the time through a replaceable function so
// that tests can move time without sleeping.
#pragma once

#include <cstdint>
#include <functional>

namespace nolva::net::channel
{

// Nanoseconds of a monotonic clock.
using NanosecondClock = std::function<std::int64_t()>;

// The steady clock's current value in nanoseconds.
std::int64_t SteadyNanoseconds();

} // namespace nolva::net::channel
