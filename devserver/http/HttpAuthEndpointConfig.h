// The settings of the development server's HTTP session endpoint, with defaults and units: where it
// listens, http or https, the access tokens it accepts, and what one peer can make it hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nolva::devserver
{

struct HttpAuthEndpointConfig
{
    // A request body longer than this is refused with 413 (bytes); exactly this many is read.
    static constexpr std::size_t kMaxBodyBytes = 16 * 1024;

    // Off by default: the nodes then carry the configured "authUrl", if any.
    bool m_enabled = false;
    // 0: chosen by the system (read it back with GetHttpPort).
    std::int32_t m_port = 0;
    // The one path that is served; every other answers 404.
    std::string m_path = "/session";
    // PEM texts of the key (a secret) and its certificate: both set, the endpoint serves https; both
    // empty, plain http, which it serves only on a loopback address (127.0.0.0/8, ::1).
    std::string m_keyPem;
    std::string m_certificatePem;
    // Secrets: the access tokens a POST may carry, one user each. None: every POST answers 401.
    std::vector<std::string> m_accessTokens;

    // Connections open at once (a count); past it the listener stops accepting, and further peers wait in
    // the kernel's backlog until one leaves.
    std::size_t m_maxConnections = 64;
    // Connections open at once from one source address (a count), below m_maxConnections so that one
    // address cannot fill the endpoint; past it a new connection from that address is closed as it is
    // accepted. 0: no cap of its own, only m_maxConnections. Peers behind one proxy or NAT share it.
    std::size_t m_maxConnectionsPerAddress = 8;
    // Memory per connection for the request line, headers and I/O buffers (bytes); a request whose head
    // does not fit is refused by the HTTP library with a 4xx. The body is held apart, kMaxBodyBytes at
    // most, so one connection holds about both.
    std::size_t m_connectionMemoryBytes = 32 * 1024;
    // A connection with no traffic for this long is closed (seconds, on the system's monotonic clock, not
    // the server's clock seam: the HTTP library keeps its own time); taken as at least 1.
    std::uint32_t m_idleTimeoutSeconds = 10;
    // Milliseconds a connection may take to deliver a whole request head (request line and headers, and
    // the TLS handshake before the first), counted on the server's clock from its accept or from the end
    // of its previous request; past it the connection is closed with an INFO line, however steadily the
    // head trickles in. 0 or less: no deadline (only the idle time-out).
    std::int64_t m_headDeadlineMs = 10'000;
    // Milliseconds a request may take from its head to its whole body, on the server's clock; past it
    // the connection is closed unanswered with an INFO line. 0 or less: no deadline.
    std::int64_t m_bodyDeadlineMs = 10'000;
};

} // namespace nolva::devserver
