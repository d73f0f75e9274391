/*
 * Reads the monotonic steady clock as a count of nanoseconds, meaningful only as the difference
 * between two readings.
 */
#include "net/channel/SteadyClock.h"

#include <chrono>

namespace nolva::net::channel
{

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace nolva::net::channel
