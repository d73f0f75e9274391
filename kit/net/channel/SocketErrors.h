// The transport's error codes, passed as int32 to the listeners' OnError.
#pragma once

#include <cstdint>

namespace nolva::net::channel
{

inline constexpr std::int32_t kErrorReadNotStarted = 1; // no socket or no read buffer (then closed)
inline constexpr std::int32_t kErrorHostNotResolved = 1000;
inline constexpr std::int32_t kErrorConnectFailed = 1001;
inline constexpr std::int32_t kErrorAcceptFailed = 1003;
inline constexpr std::int32_t kErrorConnectTimeout = 1005;
inline constexpr std::int32_t kErrorReceiveFailed = 1006; // then closed
inline constexpr std::int32_t kErrorSendFailed = 1007;    // then closed
inline constexpr std::int32_t kErrorNoReadSpace = 1008;   // stays open, reads no more
// The Windows Sockets "address not available": a configured port outside 0..65535.
inline constexpr std::int32_t kErrorAddressNotAvailable = 10049;

} // namespace nolva::net::channel
