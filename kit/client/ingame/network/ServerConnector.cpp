/*
 * Connects server connections through per-protocol processors and drives them from one poll.
 * Connect and ConnectMaster pick or make a processor, build a listener that turns channel and
 * login results into the caller's callbacks, then give the connection the new channel. A room
 * login is started by the listener when the channel connects, a master login by the handshake that
 * the reconnecting channel runs. Nothing moves between polls: Poll runs the processors first and
 * then updates the tracked connections.
 */
#include "client/ingame/network/ServerConnector.h"

#include "client/ingame/network/ConnectionMessageChannelListener.h"
#include "client/ingame/network/NetworkLog.h"
#include "client/ingame/network/ServerConnection.h"
#include "net/message/ProcessorFactory.h"

#include <cstddef>
#include <utility>

namespace nolva::client::ingame::network
{

namespace
{

using core::error::ErrorCategory;

net::message::MessageChannelConfig ChannelConfig(const std::string& host, int port)
{
    net::message::MessageChannelConfig config;
    config.m_host = host;
    config.m_port = port;
    return config;
}

core::connection::HandshakePair
MasterHandshake(const std::shared_ptr<ServerConnection>& connection,
                const std::shared_ptr<ConnectionMessageChannelListener>& listener,
                const std::shared_ptr<auth::AuthContext>& context)
{
    core::connection::HandshakePair handshake;
    if (context == nullptr)
    {
        return handshake;
    }
    // Held weakly because the connection owns the channel and the channel keeps this handshake: a
    // shared pointer here would close a circle, and the connection would never be destroyed.
    std::weak_ptr<ServerConnection> weakConnection = connection;
    std::weak_ptr<ConnectionMessageChannelListener> weakListener = listener;
    handshake.handshake =
        [weakConnection, weakListener, context](std::function<void()> complete, std::function<void()> fail)
    {
        const std::shared_ptr<ServerConnection> master = weakConnection.lock();
        if (master == nullptr)
        {
            NOLVA_LOG_DEBUG(NetworkLogger(), "Trying to handshake, but MasterServerConnection was deleted");
            // The connect is settled before fail() ends the attempt, so a channel failure that
            // follows from it cannot report first with the category Network.
            if (const auto owner = weakListener.lock())
            {
                owner->ReportFailure(0, ErrorCategory::Client);
            }
            fail();
            return;
        }
        context->Authenticate(
            master,
            [weakListener, complete]
            {
                // The handshake ends before the connect is reported: other messages wait until
                // then, and the connected callback may want to send some at once.
                complete();
                if (const auto owner = weakListener.lock())
                {
                    owner->ReportConnected();
                }
            },
            [weakListener, fail](std::int32_t code, ErrorCategory category)
            {
                // Reported before fail() for the same reason as above: the caller gets the login's
                // own code and category, not those of the failed attempt.
                if (const auto owner = weakListener.lock())
                {
                    owner->ReportFailure(code, category);
                }
                fail();
            });
    };
    // Picks out the login's own messages, which have to pass while the handshake still holds the
    // others back. Once the connection is gone no message counts as one.
    handshake.filter = [weakConnection, context](std::shared_ptr<net::object::Object> message)
    {
        const std::shared_ptr<ServerConnection> master = weakConnection.lock();
        return master != nullptr && context->IsAuthenticationMessage(master, message);
    };
    return handshake;
}

} // namespace

ServerConnector::ServerConnector(RoomProcessorFactory roomProcessors, MasterProcessorFactory masterProcessor)
    : m_roomProcessorFactory(std::move(roomProcessors)), m_masterProcessorFactory(std::move(masterProcessor))
{
}

ServerConnector::~ServerConnector()
{
    // The order the processors were made in reverse: rooms, then the master.
    m_roomProcessors.clear();
    m_masterProcessor.reset();
}

std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor>
ServerConnector::MakeDefaultMasterProcessor()
{
    return std::make_unique<core::connection::ReconnectableMessageChannelProcessor>(
        net::message::MessageChannelProcessorFactory(net::message::kProtocolTcp));
}

std::shared_ptr<ConnectionMessageChannelListener>
ServerConnector::MakeListener(const std::shared_ptr<ServerConnection>& connection,
                              std::shared_ptr<auth::AuthContext> context, bool authenticateOnConnect,
                              ConnectedCallback onConnected, FailedCallback onFailed)
{
    auto listener = std::make_shared<ConnectionMessageChannelListener>(connection);
    listener->SetAuthenticateOnConnect(authenticateOnConnect);
    listener->SetAuthContext(std::move(context));
    if (onConnected)
    {
        listener->SetConnectedCallback(std::move(onConnected));
    }
    if (onFailed)
    {
        // The listener reports login and channel failures separately, and both end in the same
        // onFailed, which each lambda holds as its own copy. Only the category tells them apart:
        // code 9 arrives as {9, Client} from the login and as {9, Network} from the channel.
        listener->SetFailedCallback(
            [onFailed](std::int32_t code) {
                onFailed(ServerConnectFailedEventArgs{code, ErrorCategory::Client});
            });
        listener->SetChannelFailedCallback(
            [onFailed](std::int32_t code) {
                onFailed(ServerConnectFailedEventArgs{code, ErrorCategory::Network});
            });
    }
    return listener;
}

net::message::MessageChannelProcessor& ServerConnector::RoomProcessor(int protocol)
{
    // The lookup inserts a null entry for a protocol not seen before, and the reference lets the
    // new processor be stored straight into it. If the factory throws, the null entry stays: the
    // next connect tries again, and Poll has to skip it.
    std::unique_ptr<net::message::MessageChannelProcessor>& processor = m_roomProcessors[protocol];
    if (processor == nullptr)
    {
        processor = m_roomProcessorFactory ? m_roomProcessorFactory(protocol)
                                           : net::message::MessageChannelProcessorFactory(protocol);
    }
    return *processor;
}

std::shared_ptr<ConnectionMessageChannelListener>
ServerConnector::Connect(const std::shared_ptr<ServerConnection>& connection, const std::string& host,
                         int port, int protocol, std::shared_ptr<auth::AuthContext> context,
                         ConnectedCallback onConnected, FailedCallback onFailed)
{
    // The reference stays valid when other protocols are added later, since the processor is held
    // by pointer and entries are removed only in the destructor.
    net::message::MessageChannelProcessor& processor = RoomProcessor(protocol);
    auto listener =
        MakeListener(connection, std::move(context), true, std::move(onConnected), std::move(onFailed));
    // The listener goes in at the channel's creation, before the connection gets the channel, so
    // the connect's outcome has somewhere to go from the start. The connection must not be null.
    connection->SetChannel(processor.CreateChannel(ChannelConfig(host, port), listener), protocol);
    return listener;
}

std::shared_ptr<ConnectionMessageChannelListener>
ServerConnector::ConnectMaster(const std::shared_ptr<ServerConnection>& connection, const std::string& host,
                               int port, std::shared_ptr<auth::AuthContext> context,
                               ConnectedCallback onConnected, FailedCallback onFailed)
{
    if (m_masterProcessor == nullptr)
    {
        m_masterProcessor =
            m_masterProcessorFactory ? m_masterProcessorFactory() : MakeDefaultMasterProcessor();
    }
    // The context is copied, not moved, because MasterHandshake needs it in the next statement.
    // Login on connect is off, as the handshake already logs in and the listener would do it a
    // second time.
    auto listener = MakeListener(connection, context, false, std::move(onConnected), std::move(onFailed));
    connection->SetChannel(m_masterProcessor->CreateChannel(ChannelConfig(host, port), listener,
                                                            MasterHandshake(connection, listener, context)),
                           net::message::kProtocolTcp);
    return listener;
}

void ServerConnector::Track(const std::shared_ptr<ServerConnection>& connection)
{
    m_connections.push_back(connection);
}

void ServerConnector::Poll()
{
    if (m_masterProcessor != nullptr)
    {
        m_masterProcessor->Process();
    }
    // A callback may connect with a new protocol during this loop, as inserting into a std::map
    // keeps its iterators valid. A higher protocol is still reached in this pass, a lower one
    // waits for the next: while 1 is processed, a new 2 runs now and a new 0 does not.
    for (const auto& [protocol, processor] : m_roomProcessors)
    {
        if (processor != nullptr)
        {
            processor->Process();
        }
    }
    // By index: an update may make another connection ready, which appends.
    for (std::size_t i = 0; i < m_connections.size();)
    {
        // The shared pointer keeps the connection alive through its own Update, even if a callback
        // in there releases the last other owner.
        if (const std::shared_ptr<ServerConnection> connection = m_connections[i].lock())
        {
            connection->Update();
            ++i;
        }
        else
        {
            // The index stays put because the erase moves the next entry into this place. With A,
            // a gone entry and C, the erase at index 1 brings C to index 1, and the next round
            // updates it.
            m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

} // namespace nolva::client::ingame::network
