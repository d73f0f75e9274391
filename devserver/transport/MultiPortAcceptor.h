// The accepting side of the multi-port transport in the development server: a TCP server message channel
// and reliable-UDP listeners. Each accepted TCP connection gets a UDP port of its own (a listener opened for
// it) in its PortMessage; the first handshake on that port from the TCP connection's host pairs with it and
// nothing else ever does, so that several clients behind one address pair exactly (the handshake carries no
// token: the port is the only thing that ties the halves). The configured UDP port pairs nothing: a UDP
// peer there is refused. With a heartbeat announced, the session answers heartbeats on TCP and ends when
// either connection ends; without one, the client closes TCP and the session lives on UDP alone. A TCP
// connection that closes before its UDP half came ends its pairing at once.
//
// Made with Create only. It starts no thread: Process does all the work, on the caller's thread.
#pragma once

#include "devserver/transport/MultiPortAcceptorConfig.h"
#include "devserver/transport/MultiPortAcceptorListener.h"
#include "devserver/transport/MultiPortSession.h"
#include "net/message/MessageChannelProcessor.h"
#include "net/message/ServerMessageChannel.h"
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::devserver
{

class MultiPortAcceptor : public std::enable_shared_from_this<MultiPortAcceptor>
{
public:
    // listener: may be empty.
    static std::shared_ptr<MultiPortAcceptor> Create(const MultiPortAcceptorConfig& config,
                                                     std::shared_ptr<MultiPortAcceptorListener> listener);
    ~MultiPortAcceptor();
    MultiPortAcceptor(const MultiPortAcceptor&) = delete;
    MultiPortAcceptor& operator=(const MultiPortAcceptor&) = delete;

    // Starts listening on both ports (complete after some Process calls: IsListening). False when started.
    bool Start();
    // True while both servers listen.
    bool IsListening() const;
    // 0 until listening.
    std::uint16_t GetTcpPort() const;
    std::uint16_t GetUdpPort() const;

    // The heartbeat announced to clients accepted from now on (milliseconds).
    void SetHeartbeat(std::uint16_t intervalMs, std::uint32_t timeoutMs);

    // One pass: heartbeat timers, TCP, reliable UDP (every listener), then sessions past their pairing
    // time-out.
    void Process();
    // Closes every session and both servers.
    void Close();

    // Sessions not yet closed (waiting for UDP or open), oldest first.
    const std::vector<std::shared_ptr<MultiPortSession>>& GetSessions() const { return m_sessions; }

    // --- From the channel listeners ---
    void OnTcpConnect(const std::shared_ptr<net::message::MessageChannel>& channel);
    void OnTcpMessage(const std::shared_ptr<net::message::MessageChannel>& channel,
                      const std::shared_ptr<net::object::Object>& message);
    void OnTcpClose(const std::shared_ptr<net::message::MessageChannel>& channel);
    // pairing: the session whose port the peer came to; empty for the configured port.
    void OnUdpConnect(const std::shared_ptr<net::message::MessageChannel>& channel,
                      const std::shared_ptr<MultiPortSession>& pairing);
    void OnPairingListen(const std::shared_ptr<MultiPortSession>& session);
    void OnPairingListenFailed(const std::shared_ptr<MultiPortSession>& session, std::int32_t code);
    void OnUdpMessage(const std::shared_ptr<net::message::MessageChannel>& channel,
                      const std::shared_ptr<net::object::Object>& message);
    void OnUdpClose(const std::shared_ptr<net::message::MessageChannel>& channel);
    // Ends the session: both connections closed, the listener told when it was open. Taken by value: the
    // argument may be an entry of the session list, which this changes.
    void EndSession(std::shared_ptr<MultiPortSession> session);

private:
    MultiPortAcceptor(const MultiPortAcceptorConfig& config,
                      std::shared_ptr<MultiPortAcceptorListener> listener);

    // Closes both connections of the session and its pairing port, without telling anyone.
    static void Shut(MultiPortSession& session);
    // Past a bound on waiting sessions, ends the oldest waiting one of the host, or of all.
    void MakeRoomToWait(const std::string& host);
    net::message::ServerMessageChannelConfig UdpServerConfig(std::int32_t port) const;
    std::shared_ptr<MultiPortSession> FindByTcp(const net::message::MessageChannel* channel) const;
    std::shared_ptr<MultiPortSession> FindByUdp(const net::message::MessageChannel* channel) const;
    void ExpireUnpaired();
    std::int64_t Now() const;

    MultiPortAcceptorConfig m_config;
    std::shared_ptr<MultiPortAcceptorListener> m_listener;
    net::util::concurrent::DefaultScheduledExecutor m_executor;
    std::unique_ptr<net::message::MessageChannelProcessor> m_tcpProcessor;
    std::unique_ptr<net::message::MessageChannelProcessor> m_udpProcessor;
    std::shared_ptr<net::message::ServerMessageChannel> m_tcpServer;
    std::shared_ptr<net::message::ServerMessageChannel> m_udpServer;
    std::shared_ptr<net::message::MessageChannelConfig> m_udpChannelConfig;
    std::vector<std::shared_ptr<MultiPortSession>> m_sessions;
    std::uint64_t m_nextId = 1;
};

} // namespace nolva::devserver
