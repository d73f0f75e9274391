// The transport's error codes, passed as int32 to the listeners' OnError, and the one table of their names
// and sentences (1000 to 1010) that log lines use, both made from one list.
#pragma once

#include "net/util/ErrorTable.h"

#include <array>
#include <cstdint>
#include <string>

// Name, code, sentence: the constants kError<name> below, the table's rows and the names log lines give.
// 1004 is of the connection above a channel (it closed, or failed to connect, before the connection was
// made); after 1006 and 1007 the channel is closed, after 1008 it stays open and reads no more; 1010 is a
// reconnectable channel's: it gave up reconnecting. 1002 and 1009 are unassigned.
#define NOLVA_TRANSPORT_ERROR_CODES(X)                                                                       \
    X(HostNotResolved, 1000, "The host name did not resolve")                                                \
    X(ConnectFailed, 1001, "The connect failed or was refused")                                              \
    X(AcceptFailed, 1003, "An accept could not be made")                                                     \
    X(ChannelClosed, 1004, "The channel closed before the connection was made")                              \
    X(ConnectTimeout, 1005, "The connect timed out")                                                         \
    X(ReceiveFailed, 1006, "A receive failed")                                                               \
    X(SendFailed, 1007, "A send failed")                                                                     \
    X(NoReadSpace, 1008, "The read buffer has no room")                                                      \
    X(ReconnectGaveUp, 1010, "Reconnecting gave up")

namespace nolva::net::channel
{

#define NOLVA_TRANSPORT_ERROR_CONSTANT(name, code, sentence)                                                 \
    inline constexpr std::int32_t kError##name = code;
NOLVA_TRANSPORT_ERROR_CODES(NOLVA_TRANSPORT_ERROR_CONSTANT)
#undef NOLVA_TRANSPORT_ERROR_CONSTANT

// Outside the table: log lines give them as a number alone.
inline constexpr std::int32_t kErrorReadNotStarted = 1; // no socket or no read buffer (then closed)
// The Windows Sockets "address not available": a configured port outside 0..65535.
inline constexpr std::int32_t kErrorAddressNotAvailable = 10049;

#define NOLVA_TRANSPORT_ERROR_ROW(name, code, sentence) util::ErrorTableEntry{code, #name, sentence},
inline constexpr util::ErrorTable kTransportErrors{
    std::to_array({NOLVA_TRANSPORT_ERROR_CODES(NOLVA_TRANSPORT_ERROR_ROW)})};
#undef NOLVA_TRANSPORT_ERROR_ROW
static_assert(kTransportErrors.IsStrictlyAscending());

// "1006 (ReceiveFailed)" for a code of the table, else the number alone: the form log lines give a code in.
inline std::string DescribeTransportError(std::int32_t code)
{
    const char* name = kTransportErrors.GetName(code);
    return name != nullptr ? std::to_string(code) + " (" + name + ")" : std::to_string(code);
}

} // namespace nolva::net::channel
