// One client of the multi-port acceptor: its TCP connection (the handshake, then the heartbeat), the UDP
// port it was told (a reliable-UDP listener of its own) and, once paired, the reliable-UDP connection that
// came to that port, on which every message travels.
#pragma once

#include "net/heartbeat/HeartbeatListener.h"
#include "net/message/MessageChannel.h"
#include "net/message/ServerMessageChannel.h"
#include "net/object/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::devserver
{

class MultiPortAcceptor;

class MultiPortSession
{
public:
    enum class State
    {
        kAwaitingUdp, // its pairing port opening or told, no UDP half yet
        kOpen,        // paired
        kClosed,
    };

    MultiPortSession(std::uint64_t id, std::shared_ptr<net::message::MessageChannel> tcp,
                     std::int64_t pairingDeadline);

    std::uint64_t GetId() const { return m_id; }
    State GetState() const { return m_state; }
    bool IsOpen() const { return m_state == State::kOpen; }
    const std::string& GetHost() const { return m_host; }
    // Empty once the TCP connection has ended.
    const std::shared_ptr<net::message::MessageChannel>& GetTcpChannel() const { return m_tcp; }
    // Empty until paired.
    const std::shared_ptr<net::message::MessageChannel>& GetUdpChannel() const { return m_udp; }
    // The UDP port this client was told, its own: only the first handshake on it from the client's host
    // pairs, and only with this session. 0 until it listens.
    std::uint16_t GetPairingPort() const { return m_pairingPort; }
    // True when the heartbeat runs on TCP: the session then ends with its TCP connection.
    bool HasHeartbeat() const { return m_heartbeat != nullptr; }
    // Heartbeat messages that arrived on TCP.
    std::int32_t GetHeartbeatCount() const { return m_heartbeats; }

    // Over the UDP half; false when not open or refused.
    bool Send(const std::shared_ptr<net::object::Object>& message, bool reliable = true);
    // Closes only the TCP connection (as a server that drops the handshake channel).
    void CloseTcp();
    // Closes both connections; the acceptor reports the end at once.
    void Close();

private:
    friend class MultiPortAcceptor;

    std::uint64_t m_id;
    State m_state = State::kAwaitingUdp;
    std::shared_ptr<net::message::MessageChannel> m_tcp;
    std::shared_ptr<net::message::MessageChannel> m_udp;
    // Listens on the pairing port; the paired UDP connection shares its socket, so it lives as long as
    // the session.
    std::shared_ptr<net::message::ServerMessageChannel> m_pairingServer;
    std::uint16_t m_pairingPort = 0;
    // The client's host address, which its UDP peer must come from.
    std::string m_host;
    std::shared_ptr<net::heartbeat::HeartbeatListener> m_heartbeat;
    std::int64_t m_pairingDeadline; // monotonic ns
    std::int32_t m_heartbeats = 0;
    std::weak_ptr<MultiPortAcceptor> m_acceptor;
};

} // namespace nolva::devserver
