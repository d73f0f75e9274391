/*
 * Connects in steps, so that no step waits for the connect itself. While no socket is held,
 * TryStep resolves the host and starts a connect; once one is held, it polls that socket without
 * blocking. Each path that returns true has first reported to one callback, if it is set, and
 * false asks for another step.
 */
#include "net/channel/ConnectOperation.h"

#include "net/channel/SocketAddressUtil.h"
#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"
#include "net/util/Clock.h"

#include "nolva/platform/sockets/Socket.h"

namespace nolva::net::channel
{

ConnectOperation::ConnectOperation(std::shared_ptr<socket::AddressResolver> resolver, std::string host,
                                   std::int32_t port, std::int32_t socketType, std::int32_t timeoutMs,
                                   Success success, Failure failure)
    : m_resolver(std::move(resolver)), m_host(std::move(host)), m_port(port), m_socketType(socketType),
      m_timeoutMs(timeoutMs), m_success(std::move(success)), m_failure(std::move(failure))
{
}

bool ConnectOperation::TryStep() { return m_socket == nullptr ? StartStep() : PollStep(); }

void ConnectOperation::Fail(std::int32_t code)
{
    m_socket.reset();
    if (m_failure)
    {
        m_failure(code);
    }
}

bool ConnectOperation::StartStep()
{
    if (!IsPortInRange(m_port))
    {
        // Cut to 16 bits it would connect to some other port.
        NOLVA_LOG_WARN(ChannelLogger(), "connect port out of range " << m_port);
        Fail(kErrorAddressNotAvailable);
        return true;
    }
    socket::AddressInfoList list;
    if (m_resolver == nullptr || m_resolver->Resolve(m_host, m_socketType, list) != 0)
    {
        Fail(kErrorHostNotResolved);
        return true;
    }
    // One socket object serves the whole list: an address that fails closes it, and the next one
    // creates it anew with its own family.
    auto socket = std::make_unique<socket::Socket>();
    bool started = false;
    const auto port = static_cast<std::uint16_t>(m_port);
    for (addrinfo* entry = list.GetHead(); entry != nullptr && !started; entry = entry->ai_next)
    {
        if (entry->ai_addr == nullptr)
        {
            continue;
        }
        if (!socket->Create(entry->ai_family, entry->ai_socktype, entry->ai_protocol) ||
            !socket->SetNonBlocking(true))
        {
            socket->Close();
            continue;
        }
        // The resolver was given no port, so it is written into the entry before the copy and the
        // connect use it.
        WritePort(entry->ai_addr, port);
        socket::Address address;
        address.Set(entry->ai_addr);
        NOLVA_LOG_DEBUG(ChannelLogger(), "connect " << address.GetHost() << " " << port);
        // On a non-blocking socket a would-block error means the connect is under way. Even one
        // that succeeds at once waits for PollStep to report it.
        if (!socket->Connect(entry->ai_addr, entry->ai_addrlen) &&
            !socket::Socket::IsWouldBlock(socket::Socket::GetLastError()))
        {
            socket->Close();
            continue;
        }
        m_remoteAddress = address;
        started = true;
    }
    list.Release();
    if (!started)
    {
        Fail(kErrorConnectFailed);
        return true;
    }
    m_socket = std::move(socket);
    return false;
}

bool ConnectOperation::PollStep()
{
    namespace ps = platform::sockets;
    const int ready = ps::WaitReady(m_socket->GetHandle(), ps::kWritable | ps::kFailed, 0);
    std::int32_t result = 0;
    if (ready < 0 || (ready & ps::kFailed) != 0)
    {
        result = kErrorConnectFailed;
    }
    else if ((ready & ps::kWritable) != 0)
    {
        std::int32_t error = 0;
        // Writable alone does not prove a connect; the pending socket error must also be zero.
        if (!ps::GetSocketError(m_socket->GetHandle(), error) || error != 0)
        {
            result = kErrorConnectFailed;
        }
        else
        {
            if (m_socketType != SOCK_DGRAM && !m_socket->SetNoDelay(true))
            {
                NOLVA_LOG_DEBUG(ChannelLogger(), "SetNoDelay failed " << socket::Socket::GetLastError());
            }
            if (m_success)
            {
                m_success(std::move(m_socket), m_remoteAddress);
            }
            m_socket.reset();
            return true;
        }
    }
    else
    {
        // Time counts only while the socket is not ready, so a connect that finishes late still
        // succeeds. With a time-out of 5000, 4999 ms elapsed polls again and 5000 fails.
        const std::int64_t elapsedMs =
            (m_clock.MonotonicNanoseconds() - m_startTime) / util::kNanosecondsPerMillisecond;
        if (elapsedMs < m_timeoutMs)
        {
            return false;
        }
        result = kErrorConnectTimeout;
    }
    Fail(result);
    return true;
}

} // namespace nolva::net::channel
