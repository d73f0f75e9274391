// The one receive and one send path that SendTo/ReceiveFrom and the completion port share, so that the
// datagram rules (truncation, connection reset after an ICMP refusal) hold the same way for both.
#pragma once

#include "nolva/platform/sockets/Socket.h"

#include <cstdint>
#include <sys/uio.h>

namespace nolva::platform::sockets
{

struct TransferResult
{
    std::int64_t bytes = 0; // bytes moved (for kMessageTooLong: the bytes stored before the cut)
    std::int32_t error = 0; // 0, kWouldBlock, or the failure
};

// Copies the segments into `out` (room for `capacity`). False when count is above capacity or the array
// is missing.
bool ToIovec(const Segment* segments, std::size_t count, iovec* out, std::size_t capacity);

// recvmsg with the datagram rules; `flags` adds to the call's (MSG_DONTWAIT for the port).
TransferResult ReceiveMessage(int fd, iovec* iov, std::size_t count, sockaddr* source,
                              socklen_t* sourceLength, int flags);

// sendmsg with MSG_NOSIGNAL and the datagram rules.
TransferResult SendMessage(int fd, const iovec* iov, std::size_t count, const sockaddr* destination,
                           socklen_t destinationLength, int flags);

bool IsDatagramSocket(int fd);

} // namespace nolva::platform::sockets
