/*
 * Starts and cleans up the socket layer under one process-wide mutex and flag, so that several
 * guards lead to one start.
 */
#include "net/socket/WinsockGuard.h"

#include "net/logging/LogManager.h"

#include <mutex>

namespace nolva::net::socket
{

namespace
{

std::mutex& GuardMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool g_started = false;

} // namespace

bool StartWinsock(std::uint16_t version)
{
    const std::int32_t result = platform::sockets::Startup(version);
    if (result != 0)
    {
        static const auto& logger = logging::LogManager::GetInstance().GetLogger("nolva.net");
        NOLVA_LOG_ERROR(logger, "WSAStartup failed: result=" << result);
        return false;
    }
    return true;
}

WinsockGuard::WinsockGuard()
{
    std::lock_guard<std::mutex> lock(GuardMutex());
    if (!g_started)
    {
        StartWinsock();
        // Set regardless of the result, so IsStarted tells that a start was attempted, not that it
        // succeeded.
        g_started = true;
    }
}

WinsockGuard::~WinsockGuard()
{
    std::lock_guard<std::mutex> lock(GuardMutex());
    // The flag is not a count: the first guard destroyed cleans up, and later ones find nothing to
    // do.
    if (g_started)
    {
        platform::sockets::Cleanup();
        g_started = false;
    }
}

bool WinsockGuard::IsStarted()
{
    std::lock_guard<std::mutex> lock(GuardMutex());
    return g_started;
}

WinsockGuard& WinsockGuard::GetProcessGuard()
{
    // The constructor creates the mutex first, so at exit the mutex outlives this guard, whose
    // destructor locks it.
    static WinsockGuard guard;
    return guard;
}

} // namespace nolva::net::socket
