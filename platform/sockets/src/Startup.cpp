// Start-up and clean-up: a counter, since Linux sockets need no process-wide initialisation.
#include "nolva/platform/sockets/Startup.h"

#include "nolva/platform/sockets/Error.h"

#include <atomic>

namespace nolva::platform::sockets
{

namespace
{
std::atomic<int> g_startups{0};
}

// The major version is the low byte of the request: 0x0202 gives 2 and is counted, while 0x0101
// gives 1 and is refused before the counter changes.
std::int32_t Startup(std::uint16_t requestedVersion)
{
    const unsigned major = requestedVersion & 0xFFu;
    if (major < 2)
    {
        SetLastError(error::kVersionNotSupported);
        return error::kVersionNotSupported;
    }
    g_startups.fetch_add(1);
    return error::kSuccess;
}

std::int32_t Cleanup()
{
    int count = g_startups.load();
    // A failed exchange reloads count, so each pass tests a fresh value. The counter cannot drop
    // below zero, even when two threads race for the last start-up.
    while (count > 0)
    {
        if (g_startups.compare_exchange_weak(count, count - 1))
        {
            return error::kSuccess;
        }
    }
    SetLastError(error::kNotInitialised);
    return error::kNotInitialised;
}

int StartupCount() { return g_startups.load(); }

} // namespace nolva::platform::sockets
