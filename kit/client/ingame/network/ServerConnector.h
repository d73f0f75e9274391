// The in-game layer's one connect step and its one poll: the message-channel processors by protocol, a
// server connection wired to a new channel through its ConnectionMessageChannelListener (the login on
// connect, or a master channel's reconnectable handshake), and the order in which Poll drives them all.
// NolvaClient runs on it; tests, the demo and benchmarks that make their own connections use it directly.
//
// Contract:
// - Ownership. The connector owns its processors: each made on first use through its factory and kept
//   until the connector is destroyed, which destroys the room processors, then the master's. It never owns
//   a connection: Track keeps a weak reference, which Poll drops once the connection is gone. A connect
//   leaves the channel with the connection (SetChannel), the listener with the channel, and the context and
//   the callbacks with the listener until the outcome (ConnectionMessageChannelListener.h). A master
//   handshake holds the context for as long as its channel lives, and the connection and listener weakly.
// - Outcomes. Each connect reports at most once, through the channel's notifications, which the processors
//   deliver inside Poll: onConnected, or onFailed with the listener's code and the category Client (the
//   login failed) or Network (the channel failed, closed or ended before the outcome). An empty callback is
//   left out. With no context, a connect is ready as soon as its channel connects (tests that send their
//   own logins connect so). A master's login runs again after every reconnection; only the first settles.
// - Order of one Poll. The master processor, then the room processors in ascending protocol, then the
//   Update of each tracked connection still alive, in the order Track was called. A connection tracked
//   during the updates (a callback that connects and tracks) is updated in the same Poll.
// - Re-entrancy. A callback inside Poll may connect, track, or release any connection, channel or context;
//   it must not destroy the connector (NolvaClient holds itself for the length of its Poll).
// - Threads. None of its own and no lock: every call, and every callback it causes, runs on the polling
//   thread.
#pragma once

#include "client/core/connection/ReconnectableMessageChannelProcessor.h"
#include "client/ingame/auth/AuthContext.h"
#include "client/ingame/network/FailureEventArgs.h"
#include "net/message/MessageChannelProcessor.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{

class ConnectionMessageChannelListener;
class ServerConnection;

class ServerConnector
{
public:
    // Each must return a processor (the default ones: MessageChannelProcessorFactory for the protocol, and a
    // reconnectable processor over TCP). Called at the first connect that needs the processor.
    using RoomProcessorFactory = std::function<std::unique_ptr<net::message::MessageChannelProcessor>(int)>;
    using MasterProcessorFactory =
        std::function<std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor>()>;
    using ConnectedCallback = std::function<void()>;
    using FailedCallback = std::function<void(ServerConnectFailedEventArgs)>;

    // Empty factories take the default processors.
    explicit ServerConnector(RoomProcessorFactory roomProcessors = {},
                             MasterProcessorFactory masterProcessor = {});
    ~ServerConnector();
    ServerConnector(const ServerConnector&) = delete;
    ServerConnector& operator=(const ServerConnector&) = delete;

    // Gives the connection a new channel to host:port from the protocol's processor (0 TCP, 1 reliable UDP,
    // 2 multi-port, any other a TCP processor of its own); the connection logs in through the context when
    // the channel connects. Returns the channel's listener, pending until the outcome.
    std::shared_ptr<ConnectionMessageChannelListener>
    Connect(const std::shared_ptr<ServerConnection>& connection, const std::string& host, int port,
            int protocol, std::shared_ptr<auth::AuthContext> context, ConnectedCallback onConnected,
            FailedCallback onFailed);

    // Over TCP on the master processor's reconnecting channel, whose handshake is the context's login: other
    // messages wait for it after every reconnection; a failed login fails that attempt. The first login
    // settles the connect. The handshake finds the connection gone: it logs "Trying to handshake, but
    // MasterServerConnection was deleted" (DEBUG), the connect fails with 0 (category Client) and so does
    // that attempt. No context: no handshake, ready once the channel connects.
    std::shared_ptr<ConnectionMessageChannelListener>
    ConnectMaster(const std::shared_ptr<ServerConnection>& connection, const std::string& host, int port,
                  std::shared_ptr<auth::AuthContext> context, ConnectedCallback onConnected,
                  FailedCallback onFailed);

    // The master processor an empty factory stands for.
    static std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor>
    MakeDefaultMasterProcessor();

    // The listener a connect installs, for a channel made elsewhere: it runs the login on connect when
    // `authenticateOnConnect` is set (a master's handshake settles it otherwise).
    static std::shared_ptr<ConnectionMessageChannelListener>
    MakeListener(const std::shared_ptr<ServerConnection>& connection,
                 std::shared_ptr<auth::AuthContext> context, bool authenticateOnConnect,
                 ConnectedCallback onConnected, FailedCallback onFailed);

    // Poll updates the connection from now on, while it lives; a connection tracked twice is updated twice.
    void Track(const std::shared_ptr<ServerConnection>& connection);

    // One pass of the order above.
    void Poll();

    // Tracked entries, those gone since the last Poll included.
    std::size_t GetConnectionCount() const { return m_connections.size(); }

private:
    net::message::MessageChannelProcessor& RoomProcessor(int protocol);

    RoomProcessorFactory m_roomProcessorFactory;
    MasterProcessorFactory m_masterProcessorFactory;
    std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor> m_masterProcessor;
    std::map<int, std::unique_ptr<net::message::MessageChannelProcessor>> m_roomProcessors;
    std::vector<std::weak_ptr<ServerConnection>> m_connections;
};

} // namespace nolva::client::ingame::network
