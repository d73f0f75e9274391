// The attempts of the completion-port engine: one non-blocking try of one operation, per kind. Each either
// finishes the operation (its result set) or reports that it would block and must wait for readiness.
#include "PortCore.h"

#include "Registry.h"
#include "Transfer.h"
#include "nolva/platform/sockets/Error.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace nolva::platform::sockets
{

namespace
{

// Makes a descriptor non-blocking for one call and restores its mode after, so that the port never changes
// the blocking mode its owner chose.
class NonBlockingScope
{
public:
    explicit NonBlockingScope(int fd) : m_fd(fd), m_flags(::fcntl(fd, F_GETFL))
    {
        if (m_flags >= 0 && (m_flags & O_NONBLOCK) == 0)
        {
            m_changed = ::fcntl(fd, F_SETFL, m_flags | O_NONBLOCK) == 0;
        }
    }
    ~NonBlockingScope()
    {
        if (m_changed)
        {
            const int saved = errno;
            ::fcntl(m_fd, F_SETFL, m_flags);
            errno = saved;
        }
    }
    NonBlockingScope(const NonBlockingScope&) = delete;
    NonBlockingScope& operator=(const NonBlockingScope&) = delete;

private:
    int m_fd;
    int m_flags;
    bool m_changed = false;
};

std::uint32_t ClampBytes(std::int64_t bytes)
{
    return bytes <= 0 ? 0u : bytes >= 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

} // namespace

PortCore::Step PortCore::Attempt(Operation& operation)
{
    switch (operation.kind)
    {
    case Kind::Receive: return AttemptReceive(operation);
    case Kind::Send: return AttemptSend(operation);
    case Kind::Connect: return AttemptConnect(operation);
    case Kind::Accept: return AttemptAccept(operation);
    case Kind::Disconnect: return AttemptDisconnect(operation);
    }
    return Step::Blocked;
}

PortCore::Step PortCore::AttemptReceive(Operation& operation)
{
    const TransferResult result =
        ReceiveMessage(operation.fd, operation.iov, operation.iovCount, nullptr, nullptr, MSG_DONTWAIT);
    if (result.error == error::kWouldBlock)
    {
        return Step::Blocked;
    }
    operation.completed = true;
    operation.error = result.error;
    operation.bytes = ClampBytes(result.bytes);
    return Step::Done;
}

PortCore::Step PortCore::AttemptSend(Operation& operation)
{
    const TransferResult result =
        SendMessage(operation.fd, operation.iov, operation.iovCount, nullptr, 0, MSG_DONTWAIT);
    if (result.error == error::kWouldBlock)
    {
        return Step::Blocked;
    }
    operation.completed = true;
    operation.error = result.error;
    operation.bytes = ClampBytes(result.bytes);
    return Step::Done;
}

PortCore::Step PortCore::AttemptConnect(Operation& operation)
{
    operation.bytes = 0;
    if (!operation.connectStarted)
    {
        int rc;
        int saved;
        {
            NonBlockingScope scope(operation.fd);
            rc = ::connect(operation.fd, reinterpret_cast<const sockaddr*>(&operation.address),
                           operation.addressLength);
            saved = errno;
        }
        if (rc != 0 && (saved == EINPROGRESS || saved == EALREADY || saved == EINTR || saved == EAGAIN))
        {
            operation.connectStarted = true;
            return Step::Blocked;
        }
        operation.completed = true;
        operation.error = rc == 0 ? error::kSuccess : ErrorFromErrno(saved);
        return Step::Done;
    }
    // Readiness reported by epoll may predate the connect: ask for the socket's state as it is now.
    pollfd entry{};
    entry.fd = operation.fd;
    entry.events = POLLOUT;
    if (::poll(&entry, 1, 0) <= 0 || (entry.revents & (POLLOUT | POLLERR | POLLHUP)) == 0)
    {
        return Step::Blocked;
    }
    std::int32_t error = 0;
    if (!GetSocketError(operation.fd, error))
    {
        error = LastError();
    }
    else if (error == 0 && (entry.revents & POLLOUT) == 0)
    {
        error = error::kConnectionAborted; // hung up without a reason
    }
    operation.completed = true;
    operation.error = error;
    return Step::Done;
}

PortCore::Step PortCore::AttemptAccept(Operation& operation)
{
    int accepted;
    int saved;
    {
        NonBlockingScope scope(operation.fd);
        do
        {
            accepted = ::accept4(operation.fd, nullptr, nullptr, SOCK_CLOEXEC);
            saved = errno;
            // A connection that was reset while it waited in the backlog is skipped, as Windows does.
        } while (accepted < 0 && (saved == EINTR || saved == ECONNABORTED || saved == EPROTO));
    }
    if (accepted < 0 && (saved == EAGAIN || saved == EWOULDBLOCK))
    {
        return Step::Blocked;
    }
    operation.completed = true;
    operation.bytes = 0;
    if (accepted < 0)
    {
        operation.error = ErrorFromErrno(saved);
        return Step::Done;
    }
    const int target = operation.acceptFd;
    const int targetFlags = ::fcntl(target, F_GETFL);
    if (targetFlags < 0)
    {
        operation.error = ErrorFromErrno(errno);
        ::close(accepted);
        return Step::Done;
    }
    if ((targetFlags & O_NONBLOCK) != 0)
    {
        ::fcntl(accepted, F_SETFL, ::fcntl(accepted, F_GETFL) | O_NONBLOCK);
    }
    // The accept socket's number now names the accepted connection; its old socket is released.
    PortCore* owner = Registry::Instance().PortOf(target);
    if (owner != nullptr)
    {
        owner->DescriptorReplacing(target);
    }
    const int rc = ::dup3(accepted, target, O_CLOEXEC);
    saved = errno;
    ::close(accepted);
    if (owner != nullptr)
    {
        owner->DescriptorReplaced(target);
    }
    operation.error = rc < 0 ? ErrorFromErrno(saved) : error::kSuccess;
    return Step::Done;
}

PortCore::Step PortCore::AttemptDisconnect(Operation& operation)
{
    operation.completed = true;
    operation.bytes = 0;
    operation.error = ::shutdown(operation.fd, SHUT_WR) == 0 ? error::kSuccess : ErrorFromErrno(errno);
    return Step::Done;
}

} // namespace nolva::platform::sockets
