// The free socket calls over Linux descriptors.
#include "nolva/platform/sockets/Socket.h"

#include "Registry.h"
#include "Transfer.h"
#include "nolva/platform/sockets/Error.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace nolva::platform::sockets
{

namespace
{

// Wraps the Linux socket calls so that failures return false, -1 or kInvalidSocket and leave a
// translated code as the last error. Opening and closing also go through the registry, which lets
// a completion port abort operations tied to the descriptor. Sends and receives turn the segments
// into an iovec array and leave the transfer to SendMessage and ReceiveMessage.
bool Fail()
{
    SetLastErrorFromErrno();
    return false;
}

bool FailWith(std::int32_t error)
{
    SetLastError(error);
    return false;
}

// Port 0 marks an unbound internet socket, since binding to port 0 makes Linux pick a real port.
// Other families have no such mark and are never reported as unbound.
bool IsUnboundAddress(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
    {
        return reinterpret_cast<const sockaddr_in&>(address).sin_port == 0;
    }
    if (address.ss_family == AF_INET6)
    {
        return reinterpret_cast<const sockaddr_in6&>(address).sin6_port == 0;
    }
    return false;
}

// getsockname/getpeername into the caller's buffer, failing (kFault) where Linux would silently truncate.
bool QueryAddress(int (*query)(int, sockaddr*, socklen_t*), SocketHandle socket, sockaddr* address,
                  socklen_t* length, bool local)
{
    if (address == nullptr || length == nullptr)
    {
        return FailWith(error::kFault);
    }
    sockaddr_storage storage{};
    socklen_t size = sizeof(storage);
    if (query(socket, reinterpret_cast<sockaddr*>(&storage), &size) != 0)
    {
        return Fail();
    }
    // Windows refuses the local address of a socket that was never bound; Linux reports port 0.
    if (local && IsUnboundAddress(storage))
    {
        return FailWith(error::kInvalidArgument);
    }
    // An IPv6 address takes 28 bytes, so a 16-byte IPv4 buffer gets kFault. Neither the buffer nor
    // the length is changed on failure.
    if (size > *length)
    {
        return FailWith(error::kFault);
    }
    std::memcpy(address, &storage, size);
    *length = size;
    return true;
}

} // namespace

SocketHandle OpenSocket(int family, int type, int protocol)
{
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0)
    {
        SetLastErrorFromErrno();
        return kInvalidSocket;
    }
    // A number that comes back while the layer still has bookkeeping for it was closed behind its back:
    // forget the old socket (its pending operations complete as aborted).
    Registry::Instance().Closing(fd);
    return fd;
}

bool CloseSocket(SocketHandle socket)
{
    if (socket < 0)
    {
        return FailWith(error::kNotSocket);
    }
    // This must come before close: afterwards the number could already belong to a new socket,
    // whose bookkeeping would then be torn down.
    Registry::Instance().Closing(socket);
    // On Linux the descriptor is released even when close reports EINTR. A second attempt could
    // close an unrelated descriptor that got the same number.
    if (::close(socket) != 0 && errno != EINTR)
    {
        return Fail();
    }
    return true;
}

bool BindSocket(SocketHandle socket, const sockaddr* address, socklen_t length)
{
    return ::bind(socket, address, length) == 0 || Fail();
}

bool ListenSocket(SocketHandle socket, int backlog)
{
    // Linux clamps large values to its own maximum; negative ones are meant the same way.
    return ::listen(socket, backlog < 0 ? SOMAXCONN : backlog) == 0 || Fail();
}

// A non-blocking connect that is still in progress also returns false; the last error tells it
// from a real failure.
bool ConnectSocket(SocketHandle socket, const sockaddr* address, socklen_t length)
{
    return ::connect(socket, address, length) == 0 || Fail();
}

bool SetNonBlocking(SocketHandle socket, bool nonBlocking)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0)
    {
        return Fail();
    }
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    // Success needs no second call when the flag already has the wanted state.
    return wanted == flags || ::fcntl(socket, F_SETFL, wanted) == 0 || Fail();
}

bool SetNoDelay(SocketHandle socket, bool noDelay)
{
    const int value = noDelay ? 1 : 0;
    return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value)) == 0 || Fail();
}

// The flag is ignored and no option is set; the call succeeds for any socket and fails for other
// descriptors.
bool SetExclusiveAddressUse(SocketHandle socket, bool /*exclusive*/)
{
    int type = 0;
    socklen_t length = sizeof(type);
    return ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) == 0 || Fail();
}

bool GetLocalAddress(SocketHandle socket, sockaddr* address, socklen_t* length)
{
    return QueryAddress(&::getsockname, socket, address, length, true);
}

bool GetPeerAddress(SocketHandle socket, sockaddr* address, socklen_t* length)
{
    return QueryAddress(&::getpeername, socket, address, length, false);
}

// Reading SO_ERROR also clears it, so a second call reports success unless a new error has come
// up. The return value only tells whether the query worked.
bool GetSocketError(SocketHandle socket, std::int32_t& error)
{
    int value = 0;
    socklen_t length = sizeof(value);
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &length) != 0)
    {
        return Fail();
    }
    error = ErrorFromErrno(value);
    return true;
}

// Returns the wanted conditions that hold, 0 when the time runs out, or -1 on error. A negative
// timeout waits without limit and 0 only polls.
int WaitReady(SocketHandle socket, int wanted, int timeoutMs)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = static_cast<short>(((wanted & kReadable) != 0 ? POLLIN : 0) |
                                      ((wanted & kWritable) != 0 ? POLLOUT : 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int n;
    for (;;)
    {
        int wait = timeoutMs;
        if (timeoutMs > 0)
        {
            // The wait is worked out again after each signal: if one interrupts a 500 ms wait
            // after 200 ms, the next poll gets at most 300 ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        n = ::poll(&entry, 1, wait);
        if (n >= 0 || errno != EINTR)
        {
            break;
        }
    }
    if (n < 0)
    {
        SetLastErrorFromErrno();
        return -1;
    }
    if ((entry.revents & POLLNVAL) != 0)
    {
        SetLastError(error::kNotSocket);
        return -1;
    }
    int ready = 0;
    const bool failed = (entry.revents & POLLERR) != 0;
    // A hangup or error counts as readable because a receive returns at once to report it.
    if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
    {
        ready |= kReadable;
    }
    // A failed connect raises POLLOUT together with POLLERR, so the error bit is checked to keep
    // it from looking connected.
    if ((entry.revents & POLLOUT) != 0 && !failed)
    {
        ready |= kWritable;
    }
    if (failed)
    {
        ready |= kFailed;
    }
    // Only bits asked for come back, so a caller that wants to hear of failures must include
    // kFailed.
    return ready & wanted;
}

std::int64_t SendTo(SocketHandle socket, const Segment* segments, std::size_t count,
                    const sockaddr* destination, socklen_t destinationLength)
{
    iovec iov[kMaxCallSegments];
    // Segments that do not fit the fixed array are refused as a whole, before anything is sent.
    if (!ToIovec(segments, count, iov, kMaxCallSegments))
    {
        SetLastError(error::kInvalidParameter);
        return -1;
    }
    const TransferResult result = SendMessage(socket, iov, count, destination, destinationLength, 0);
    if (result.error != 0)
    {
        SetLastError(result.error);
        return -1;
    }
    return result.bytes;
}

std::int64_t ReceiveFrom(SocketHandle socket, const Segment* segments, std::size_t count, sockaddr* source,
                         socklen_t* sourceLength)
{
    iovec iov[kMaxCallSegments];
    if (!ToIovec(segments, count, iov, kMaxCallSegments))
    {
        SetLastError(error::kInvalidParameter);
        return -1;
    }
    const TransferResult result = ReceiveMessage(socket, iov, count, source, sourceLength, 0);
    if (result.error != 0)
    {
        SetLastError(result.error);
        return -1;
    }
    // Zero is a valid result, either the end of a stream or an empty datagram; only -1 means
    // failure.
    return result.bytes;
}

} // namespace nolva::platform::sockets
