// recvmsg/sendmsg with the datagram rules of the layer (see Socket.h).
#include "Transfer.h"

#include "Registry.h"
#include "nolva/platform/sockets/Error.h"

#include <cerrno>

namespace nolva::platform::sockets
{

// The entries written to out point at the segments' own memory, so those buffers must stay alive
// until the transfer is done. A count of 0 succeeds even with a null array and writes nothing.
bool ToIovec(const Segment* segments, std::size_t count, iovec* out, std::size_t capacity)
{
    if (count > capacity || (count > 0 && segments == nullptr))
    {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        out[i].iov_base = segments[i].data;
        out[i].iov_len = segments[i].length;
    }
    return true;
}

// A failed getsockopt gives false, so the caller then reports the plain errno mapping. The query
// can itself change errno, which is why both callers save errno before they call this.
bool IsDatagramSocket(int fd)
{
    int type = 0;
    socklen_t length = sizeof(type);
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
}

TransferResult ReceiveMessage(int fd, iovec* iov, std::size_t count, sockaddr* source,
                              socklen_t* sourceLength, int flags)
{
    // A refusal that an earlier send consumed is owed to this receive.
    if (Registry::Instance().TakeReset(fd))
    {
        return {0, error::kConnectionReset};
    }
    msghdr message{};
    message.msg_iov = iov;
    message.msg_iovlen = count;
    // Read before the call because recvmsg overwrites msg_namelen with the length of the address
    // it found. A room of 0 means that no source address is requested.
    const socklen_t room = (source != nullptr && sourceLength != nullptr) ? *sourceLength : 0;
    if (room > 0)
    {
        message.msg_name = source;
        message.msg_namelen = room;
    }
    ssize_t n;
    do
    {
        n = ::recvmsg(fd, &message, flags);
    } while (n < 0 && errno == EINTR);

    if (n < 0)
    {
        const int saved = errno;
        if (saved == ECONNREFUSED && IsDatagramSocket(fd))
        {
            return {0, error::kConnectionReset};
        }
        return {0, ErrorFromErrno(saved)};
    }
    if (room > 0)
    {
        // The kernel reports the full address length even if it stored only part: a room of 16
        // with a 28-byte IPv6 address comes back as 28. *sourceLength then keeps its old value.
        if (message.msg_namelen > room)
        {
            return {n, error::kFault};
        }
        *sourceLength = message.msg_namelen;
    }
    else if (sourceLength != nullptr)
    {
        *sourceLength = 0;
    }
    if ((message.msg_flags & MSG_TRUNC) != 0)
    {
        return {n, error::kMessageTooLong};
    }
    return {n, error::kSuccess};
}

TransferResult SendMessage(int fd, const iovec* iov, std::size_t count, const sockaddr* destination,
                           socklen_t destinationLength, int flags)
{
    msghdr message{};
    // msghdr has only non-const pointers, for it serves both directions; sendmsg just reads
    // through them.
    message.msg_iov = const_cast<iovec*>(iov);
    message.msg_iovlen = count;
    if (destination != nullptr)
    {
        message.msg_name = const_cast<sockaddr*>(destination);
        message.msg_namelen = destinationLength;
    }
    // Allows one resend per call, since the first refusal may stem from an earlier datagram.
    // Interrupted calls do not use it up.
    bool retried = false;
    for (;;)
    {
        // Without MSG_NOSIGNAL, a send on a broken stream connection would raise SIGPIPE instead
        // of returning an error.
        const ssize_t n = ::sendmsg(fd, &message, flags | MSG_NOSIGNAL);
        if (n >= 0)
        {
            return {n, error::kSuccess};
        }
        const int saved = errno;
        if (saved == EINTR)
        {
            continue;
        }
        if (saved == ECONNREFUSED && IsDatagramSocket(fd))
        {
            // Linux hands an ICMP refusal to whichever call comes next; Windows to the next receive. The
            // send consumed it: remember it for the receive and send again.
            Registry::Instance().MarkReset(fd);
            if (!retried)
            {
                retried = true;
                continue;
            }
            return {0, error::kConnectionReset};
        }
        return {0, ErrorFromErrno(saved)};
    }
}

} // namespace nolva::platform::sockets
