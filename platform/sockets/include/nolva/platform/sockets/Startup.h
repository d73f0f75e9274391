// The once-per-process start-up and clean-up of the socket layer (the Windows Sockets start-up step).
//
// Contract:
// - Startup succeeds (returns 0) for any requested version of 2.0 or above, from any thread, any number
//   of times; each success counts once, and Cleanup undoes one count. Nothing else in the layer needs
//   it: sockets, resolution and completion ports work whether or not Startup was called, so a failed or
//   forgotten start-up never turns into socket failures.
// - Startup with a version below 2.0 fails with kVersionNotSupported (10092) and does not count.
// - Cleanup returns 0, or kNotInitialised (10093) when there is no start-up left to undo. It closes
//   nothing: sockets and ports stay as they are.
// - Both return the error number and also set the calling thread's LastError on failure.
// - The layer never changes process-wide signal settings: sends use MSG_NOSIGNAL, so a write to a closed
//   connection fails with an error number instead of raising SIGPIPE.
#pragma once

#include <cstdint>

namespace nolva::platform::sockets
{

// The version the layer implements, as (major | minor << 8): 2.2.
inline constexpr std::uint16_t kSocketsVersion = 0x0202;

std::int32_t Startup(std::uint16_t requestedVersion = kSocketsVersion);
std::int32_t Cleanup();

// The number of start-ups not yet cleaned up.
int StartupCount();

} // namespace nolva::platform::sockets
