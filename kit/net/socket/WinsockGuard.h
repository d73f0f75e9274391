// The once-per-process start-up of the socket layer. The socket-processor makers hold the process guard
// (GetProcessGuard) so that start-up happens before the first socket processor exists and clean-up at exit.
#pragma once

#include "nolva/platform/sockets/Startup.h"

#include <cstdint>

namespace nolva::net::socket
{

// Starts the layer for the version (2.2 by default); on failure logs ERROR "WSAStartup failed: result=" and
// the error on "nolva.net" and returns false.
bool StartWinsock(std::uint16_t version = platform::sockets::kSocketsVersion);

class WinsockGuard
{
public:
    // Starts the layer unless a guard already did (whatever the outcome: a failed start is not retried).
    WinsockGuard();
    // Cleans up when started.
    ~WinsockGuard();
    WinsockGuard(const WinsockGuard&) = delete;
    WinsockGuard& operator=(const WinsockGuard&) = delete;

    static bool IsStarted();

    // The process-wide guard, made on the first call from any thread and destroyed at exit.
    static WinsockGuard& GetProcessGuard();
};

} // namespace nolva::net::socket
