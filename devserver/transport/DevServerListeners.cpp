/*
 * Turns transport events into calls on DevServer, for message channels and for multi-port
 * sessions. On the channel side, each channel gets its own listener, which remembers the
 * connection the server returned on open and hands it back with every message and with the close.
 * On the multi-port side, one listener serves all its sessions and asks the server for the
 * connection on each message or close. The listeners hold the server weakly, so events that arrive
 * after it is gone are dropped.
 */
#include "devserver/transport/DevServerListeners.h"

#include "devserver/DevServer.h"
#include "net/message/MessageChannelListener.h"

namespace nolva::devserver
{

namespace
{

// One per accepted channel: the connection exists from the channel's OnConnect to its OnClose.
class ConnectionListener final : public net::message::MessageChannelListener
{
public:
    ConnectionListener(std::weak_ptr<DevServer> server, Transport transport)
        : m_server(std::move(server)), m_transport(transport)
    {
    }

    void OnConnect(const net::message::MessageChannelEvent& event) override
    {
        // The locked pointer keeps the server alive until the call returns.
        if (const std::shared_ptr<DevServer> server = m_server.lock())
        {
            m_connection = server->OnChannelOpen(m_transport, event.channel);
        }
    }
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        const std::shared_ptr<DevServer> server = m_server.lock();
        // Empty before OnConnect and after OnClose, so a message outside that span is ignored.
        const std::shared_ptr<Connection> connection = m_connection.lock();
        if (server != nullptr && connection != nullptr)
        {
            server->OnConnectionMessage(connection, event.message);
        }
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override
    {
        const std::shared_ptr<DevServer> server = m_server.lock();
        const std::shared_ptr<Connection> connection = m_connection.lock();
        // Cleared before the server is told, so a repeated close, even one raised from inside
        // OnConnectionClosed, finds no connection and does nothing. The local pointer keeps the
        // connection alive for the call.
        m_connection.reset();
        if (server != nullptr && connection != nullptr)
        {
            server->OnConnectionClosed(connection);
        }
    }
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

private:
    std::weak_ptr<DevServer> m_server;
    Transport m_transport;
    // Weak, so this listener does not prolong the connection's life; something else has to own it
    // between events.
    std::weak_ptr<Connection> m_connection;
};

class ServerListener final : public net::message::ServerMessageChannelListener
{
public:
    ServerListener(std::weak_ptr<DevServer> server, Transport transport)
        : m_server(std::move(server)), m_transport(transport)
    {
    }

    std::shared_ptr<net::message::MessageChannelListener> CreateChannelListener() override
    {
        // A new listener per call, because each one stores the state of a single connection.
        return std::make_shared<ConnectionListener>(m_server, m_transport);
    }
    void OnListen(const net::message::ServerMessageChannelEvent&) override {}
    void OnAccept(const net::message::ServerMessageChannelAcceptEvent&) override {}
    void OnClose(const net::message::ServerMessageChannelEvent&) override {}
    // The one listening-side event passed on; the transport name tells the server which listener
    // failed.
    void OnError(const net::message::ServerMessageChannelErrorEvent& event) override
    {
        if (const std::shared_ptr<DevServer> server = m_server.lock())
        {
            server->OnListenFailed(TransportName(m_transport), event.code);
        }
    }
    void OnDetach() override {}

private:
    std::weak_ptr<DevServer> m_server;
    Transport m_transport;
};

class MultiPortListener final : public MultiPortAcceptorListener
{
public:
    explicit MultiPortListener(std::weak_ptr<DevServer> server) : m_server(std::move(server)) {}

    void OnSessionOpen(const std::shared_ptr<MultiPortSession>& session) override
    {
        if (const std::shared_ptr<DevServer> server = m_server.lock())
        {
            server->OnSessionOpen(session);
        }
    }
    void OnSessionMessage(const std::shared_ptr<MultiPortSession>& session,
                          const std::shared_ptr<net::object::Object>& message) override
    {
        if (const std::shared_ptr<DevServer> server = m_server.lock())
        {
            // The session's address is the lookup key; a session the server does not know yields
            // null and its message is dropped.
            if (const std::shared_ptr<Connection> connection = server->FindSession(session.get()))
            {
                server->OnConnectionMessage(connection, message);
            }
        }
    }
    void OnSessionClose(const std::shared_ptr<MultiPortSession>& session) override
    {
        if (const std::shared_ptr<DevServer> server = m_server.lock())
        {
            // The lookup must still succeed here, so the server's entry for the session has to
            // stay until OnConnectionClosed runs.
            if (const std::shared_ptr<Connection> connection = server->FindSession(session.get()))
            {
                server->OnConnectionClosed(connection);
            }
        }
    }

private:
    std::weak_ptr<DevServer> m_server;
};

} // namespace

std::shared_ptr<net::message::ServerMessageChannelListener>
MakeServerListener(std::weak_ptr<DevServer> server, Transport transport)
{
    return std::make_shared<ServerListener>(std::move(server), transport);
}

std::shared_ptr<MultiPortAcceptorListener> MakeMultiPortListener(std::weak_ptr<DevServer> server)
{
    return std::make_shared<MultiPortListener>(std::move(server));
}

} // namespace nolva::devserver
