// The transport's error codes, passed as int32 to the listeners' OnError, and the one table of their names
// and sentences (1000 to 1010) that log lines use.
#pragma once

#include "net/util/ErrorTable.h"

#include <cstdint>
#include <string>

namespace nolva::net::channel
{

inline constexpr std::int32_t kErrorReadNotStarted = 1; // no socket or no read buffer (then closed)
inline constexpr std::int32_t kErrorHostNotResolved = 1000;
inline constexpr std::int32_t kErrorConnectFailed = 1001;
inline constexpr std::int32_t kErrorAcceptFailed = 1003;
// Of the connection above a channel: it closed, or failed to connect, before the connection was made.
inline constexpr std::int32_t kErrorChannelClosed = 1004;
inline constexpr std::int32_t kErrorConnectTimeout = 1005;
inline constexpr std::int32_t kErrorReceiveFailed = 1006; // then closed
inline constexpr std::int32_t kErrorSendFailed = 1007;    // then closed
inline constexpr std::int32_t kErrorNoReadSpace = 1008;   // stays open, reads no more
// Of a reconnectable channel: it gave up reconnecting.
inline constexpr std::int32_t kErrorReconnectGaveUp = 1010;
// The Windows Sockets "address not available": a configured port outside 0..65535.
inline constexpr std::int32_t kErrorAddressNotAvailable = 10049;

inline constexpr util::ErrorTable<11> kTransportErrors{
    kErrorHostNotResolved,
    {
        {"HostNotResolved", "The host name did not resolve"},
        {"ConnectFailed", "The connect failed or was refused"},
        {"Unassigned", "Unassigned transport code"},
        {"AcceptFailed", "An accept could not be made"},
        {"ChannelClosed", "The channel closed before the connection was made"},
        {"ConnectTimeout", "The connect timed out"},
        {"ReceiveFailed", "A receive failed"},
        {"SendFailed", "A send failed"},
        {"NoReadSpace", "The read buffer has no room"},
        {"Unassigned", "Unassigned transport code"},
        {"ReconnectGaveUp", "Reconnecting gave up"},
    }};

// "1006 (ReceiveFailed)" for a code of the table, else the number alone: the form log lines give a code in.
inline std::string DescribeTransportError(std::int32_t code)
{
    const char* name = kTransportErrors.GetName(code);
    return name != nullptr ? std::to_string(code) + " (" + name + ")" : std::to_string(code);
}

} // namespace nolva::net::channel
