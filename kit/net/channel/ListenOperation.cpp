/*
 * Runs a whole listen attempt in one call: check the port, resolve, try the addresses in turn,
 * then call exactly one of the two callbacks if it is set. Every path returns true, so the
 * operation is finished whether or not it succeeded.
 */
#include "net/channel/ListenOperation.h"

#include "net/channel/SocketAddressUtil.h"
#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"

#include <climits>

namespace nolva::net::channel
{

ListenOperation::ListenOperation(std::shared_ptr<socket::AddressResolver> resolver, std::string host,
                                 std::int32_t port, std::int32_t socketType, Success success, Failure failure)
    : m_resolver(std::move(resolver)), m_host(std::move(host)), m_port(port), m_socketType(socketType),
      m_success(std::move(success)), m_failure(std::move(failure))
{
}

bool ListenOperation::TryStep()
{
    if (!IsPortInRange(m_port))
    {
        // Cut to 16 bits it would listen on some other port.
        NOLVA_LOG_WARN(ChannelLogger(), "listen port out of range " << m_port);
        if (m_failure)
        {
            m_failure(kErrorAddressNotAvailable);
        }
        return true;
    }
    socket::AddressInfoList list;
    // Starts as an error, so a missing resolver skips the loop and ends in the failure callback.
    std::int32_t error = 1;
    if (m_resolver != nullptr)
    {
        error = m_host.empty() ? m_resolver->ResolvePassive(m_socketType, list)
                               : m_resolver->Resolve(m_host, m_socketType, list);
    }
    auto socket = std::make_unique<socket::Socket>();
    bool listening = false;
    if (error == 0)
    {
        const auto port = static_cast<std::uint16_t>(m_port);
        for (addrinfo* entry = list.GetHead(); entry != nullptr && !listening; entry = entry->ai_next)
        {
            if (entry->ai_addr == nullptr ||
                !socket->Create(entry->ai_family, entry->ai_socktype, entry->ai_protocol))
            {
                continue;
            }
            // The resolver is not given the port, so it is written into each entry before that
            // entry is bound.
            WritePort(entry->ai_addr, port);
            socket::Address address;
            address.Set(entry->ai_addr);
            NOLVA_LOG_DEBUG(ChannelLogger(), "listen " << address.GetHost() << " " << port);
            // Exclusive use has to be set before the bind to have an effect. The chain stops at
            // the first failure, and a datagram socket counts as ready once bound.
            listening = socket->SetExclusiveAddressUse(true) &&
                        socket->Bind(entry->ai_addr, entry->ai_addrlen) &&
                        (m_socketType == SOCK_DGRAM || socket->Listen(INT_MAX));
            if (!listening)
            {
                // The same socket object is used for the next entry, so its handle is given up
                // first.
                socket->Close();
            }
        }
    }
    list.Release();
    if (!listening)
    {
        // An empty list counts as one whose entries all failed.
        if (m_failure)
        {
            m_failure(kErrorHostNotResolved);
        }
        return true;
    }
    socket->SetNonBlocking(true);
    if (m_success)
    {
        m_success(std::move(socket));
    }
    return true;
}

} // namespace nolva::net::channel
