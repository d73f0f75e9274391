// Connects a non-blocking socket over several Process calls: the first step resolves the host and starts a
// connect to the first address that takes it; later steps poll for the end of the connect until the
// time-out. Success hands over the socket and the remote address; failure gives 1000 (not resolved), 1001
// (refused or failed), 1005 (timed out) or 10049 (a port outside 0..65535).
#pragma once

#include "net/channel/SocketOperation.h"
#include "net/socket/Address.h"
#include "net/socket/AddressResolver.h"
#include "net/socket/Socket.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nolva::net::channel
{

class ConnectOperation final : public SocketOperation
{
public:
    using Success = std::function<void(std::unique_ptr<socket::Socket>, socket::Address&)>;
    using Failure = std::function<void(std::int32_t)>;

    // socketType: 1 stream, 2 datagram (no no-delay option). timeoutMs: how long the connect may take.
    ConnectOperation(std::shared_ptr<socket::AddressResolver> resolver, std::string host, std::int32_t port,
                     std::int32_t socketType, std::int32_t timeoutMs, Success success, Failure failure);

    // Replaces the clock, whose monotonic reading times the connect (before StampStart).
    void SetClock(util::Clock clock) { m_clock = std::move(clock); }
    // Takes the start time from the clock; the creator calls it right after construction.
    void StampStart() { m_startTime = m_clock.MonotonicNanoseconds(); }

    bool TryStep() override;

private:
    bool StartStep();
    bool PollStep();
    void Fail(std::int32_t code);

    std::shared_ptr<socket::AddressResolver> m_resolver;
    std::string m_host;
    std::int32_t m_port;
    std::int32_t m_socketType;
    std::int32_t m_timeoutMs;
    Success m_success;
    Failure m_failure;
    std::unique_ptr<socket::Socket> m_socket;
    socket::Address m_remoteAddress;
    std::int64_t m_startTime = 0;
    util::Clock m_clock;
};

} // namespace nolva::net::channel
