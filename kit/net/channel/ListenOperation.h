// Opens a listening socket at the next Process: resolves the host (every local address when empty), binds
// the first address that accepts the port and, for stream sockets, listens. The success callback receives the
// non-blocking socket; the failure callback receives 1000, or 10049 for a port outside 0..65535.
#pragma once

#include "net/channel/SocketOperation.h"
#include "net/socket/AddressResolver.h"
#include "net/socket/Socket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nolva::net::channel
{

class ListenOperation final : public SocketOperation
{
public:
    using Success = std::function<void(std::unique_ptr<socket::Socket>)>;
    using Failure = std::function<void(std::int32_t)>;

    // socketType: 1 stream (bound and listening), 2 datagram (bound only).
    ListenOperation(std::shared_ptr<socket::AddressResolver> resolver, std::string host, std::int32_t port,
                    std::int32_t socketType, Success success, Failure failure);

    // Always true: one call does all the work.
    bool TryStep() override;

private:
    std::shared_ptr<socket::AddressResolver> m_resolver;
    std::string m_host;
    std::int32_t m_port;
    std::int32_t m_socketType;
    Success m_success;
    Failure m_failure;
};

} // namespace nolva::net::channel
