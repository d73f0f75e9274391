// The accepting side of the multi-port transport in the development server: a TCP server message channel
// and a reliable-UDP server message channel. Each accepted TCP connection is sent a PortMessage naming the
// UDP port; the next UDP peer from the same host address is paired with the oldest TCP session of that host
// still waiting (the handshake carries no token), and from then on the session's messages travel on UDP.
// With a heartbeat announced, the session answers heartbeats on TCP and ends when either connection ends;
// without one, the client closes TCP and the session lives on UDP alone.
//
// Made with Create only. It starts no thread: Process does all the work, on the caller's thread.
#pragma once

#include "devserver/MultiPortAcceptorConfig.h"
#include "devserver/MultiPortAcceptorListener.h"
#include "devserver/MultiPortSession.h"
#include "net/message/MessageChannelProcessor.h"
#include "net/message/ServerMessageChannel.h"
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include <cstdint>
#include <memory>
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

    // One pass: heartbeat timers, TCP, reliable UDP, then sessions past their pairing time-out.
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
    void OnUdpConnect(const std::shared_ptr<net::message::MessageChannel>& channel);
    void OnUdpMessage(const std::shared_ptr<net::message::MessageChannel>& channel,
                      const std::shared_ptr<net::object::Object>& message);
    void OnUdpClose(const std::shared_ptr<net::message::MessageChannel>& channel);
    // Ends the session: both connections closed, the listener told when it was open. Taken by value: the
    // argument may be an entry of the session list, which this changes.
    void EndSession(std::shared_ptr<MultiPortSession> session);

private:
    MultiPortAcceptor(const MultiPortAcceptorConfig& config,
                      std::shared_ptr<MultiPortAcceptorListener> listener);

    // Closes both connections of the session, without telling anyone.
    static void Shut(MultiPortSession& session);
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
    std::vector<std::shared_ptr<MultiPortSession>> m_sessions;
    std::uint64_t m_nextId = 1;
};

} // namespace nolva::devserver
