// Settings of the development server's multi-port acceptor: where it listens, the heartbeat it announces
// to clients in the reliable-UDP SYN+ACK, and how long and how many TCP sessions may wait for their UDP
// halves (each holds a UDP port of its own meanwhile).
#pragma once

#include "net/channel/RUDPSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolva::devserver
{

struct MultiPortAcceptorConfig
{
    // Address both servers listen on.
    std::string m_host = "127.0.0.1";
    // 0: chosen by the system (read back with GetTcpPort and GetUdpPort).
    std::int32_t m_tcpPort = 0;
    std::int32_t m_udpPort = 0;
    // Milliseconds, announced to every client accepted from now on. Both non-zero: the client runs a
    // heartbeat on TCP and the session ends with its TCP connection; either 0: the client closes TCP and the
    // session lives on UDP alone. The time-out travels in 100-ms units, rounded up.
    std::uint16_t m_heartbeatInterval = 0;
    std::uint32_t m_heartbeatTimeout = 0;
    // Milliseconds a TCP session waits for its UDP half before it is closed.
    std::int64_t m_pairingTimeout = 10000;
    // A waiting TCP session holds a UDP socket bound for it alone (its pairing port) until it pairs, closes
    // or times out; a paired session keeps it for its life. Sessions waiting at once, in all and from one
    // host address (taken as at least 1): past either count a new TCP session closes the oldest waiting one
    // (of that address, or of all) with an INFO line. Worst case held for waiting sessions: that many UDP
    // sockets, each with the reliable-UDP socket buffers (m_udpSettings.socketBufferBytes).
    static constexpr std::size_t kDefaultMaxWaitingSessions = 256;
    static constexpr std::size_t kDefaultMaxWaitingSessionsPerHost = 16;
    std::size_t m_maxWaitingSessions = kDefaultMaxWaitingSessions;
    std::size_t m_maxWaitingSessionsPerHost = kDefaultMaxWaitingSessionsPerHost;
    // Of the reliable-UDP side: the clock (which also drives the heartbeat and the pairing time-out) and
    // the other timing parameters; its heartbeat values are replaced by the two above.
    net::channel::RUDPSettings m_udpSettings;
};

} // namespace nolva::devserver
