#include "client/ingame/network/NolvaClient.h"

#include "client/ingame/auth/ApplicationIdAuthContext.h"
#include "client/ingame/network/ConnectionMessageChannelListener.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NetworkLog.h"
#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/network/node/HttpSessionNodeAuthContextFactory.h"
#include "net/message/ProcessorFactory.h"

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

// A login failure with category client, a channel failure with category network.
void InstallFailureCallbacks(ConnectionMessageChannelListener& listener,
                             const NolvaClient::FailedCallback& onFailed)
{
    if (!onFailed)
    {
        return;
    }
    listener.SetFailedCallback(
        [onFailed](std::int32_t code) {
            onFailed(ServerConnectFailedEventArgs{code, ErrorCategory::Client});
        });
    listener.SetChannelFailedCallback(
        [onFailed](std::int32_t code) {
            onFailed(ServerConnectFailedEventArgs{code, ErrorCategory::Network});
        });
}

} // namespace

std::shared_ptr<NolvaClient> NolvaClient::Create(const std::string& applicationId, net::util::Clock clock)
{
    auto client = std::make_shared<NolvaClient>(std::move(clock));
    client->UseApplicationId(applicationId);
    return client;
}

std::shared_ptr<NolvaClient>
NolvaClient::CreateWithHttpSession(const std::string& applicationId, const std::string& accessToken,
                                   std::shared_ptr<core::http::HttpClient> httpClient, net::util::Clock clock)
{
    auto client = std::make_shared<NolvaClient>(std::move(clock));
    auto factory = std::make_shared<node::HttpSessionNodeAuthContextFactory>(std::move(httpClient));
    factory->SetAccessToken(accessToken);
    client->m_nodeAuthContextFactory = std::move(factory);
    client->SetMasterAuthContext(std::make_shared<auth::ApplicationIdAuthContext>(applicationId));
    return client;
}

NolvaClient::NolvaClient(net::util::Clock clock) : m_clock(std::move(clock)) { RegisterIngameClasses(); }

NolvaClient::~NolvaClient()
{
    // The order the processors were made in reverse: rooms, then the master.
    m_roomProcessors.clear();
    m_masterProcessor.reset();
}

void NolvaClient::UseApplicationId(const std::string& applicationId)
{
    m_roomAuthContext = std::make_shared<auth::ApplicationIdAuthContext>(applicationId);
    SetMasterAuthContext(m_roomAuthContext);
}

std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor> NolvaClient::CreateMasterProcessor()
{
    return std::make_unique<core::connection::ReconnectableMessageChannelProcessor>(
        net::message::MessageChannelProcessorFactory(net::message::kProtocolTcp));
}

std::unique_ptr<net::message::MessageChannelProcessor> NolvaClient::CreateRoomProcessor(int protocol)
{
    return net::message::MessageChannelProcessorFactory(protocol);
}

template <class Args, class Connection>
std::function<void()> NolvaClient::MakeReadyStep(std::function<void(Args)> onConnected,
                                                 const std::shared_ptr<Connection>& connection)
{
    // Holds the connection until the outcome: nothing else does before the caller takes it.
    return [weakClient = weak_from_this(), onConnected = std::move(onConnected), connection]
    {
        if (const std::shared_ptr<NolvaClient> client = weakClient.lock())
        {
            client->m_serverConnections.push_back(connection);
        }
        onConnected(Args{connection});
    };
}

void NolvaClient::ConnectRoomServer(const std::string& host, int port, int protocol,
                                    RoomConnectedCallback onConnected, FailedCallback onFailed,
                                    std::shared_ptr<auth::AuthContext> context)
{
    std::unique_ptr<net::message::MessageChannelProcessor>& processor = m_roomProcessors[protocol];
    if (processor == nullptr)
    {
        processor = CreateRoomProcessor(protocol);
    }
    if (context == nullptr)
    {
        context = m_roomAuthContext;
    }
    const std::shared_ptr<NolvaClient> self = shared_from_this();
    auto connection = std::make_shared<RoomServerConnection>(m_clock);
    auto listener = std::make_shared<ConnectionMessageChannelListener>(connection);
    listener->SetAuthenticateOnConnect(true);
    listener->SetAuthContext(std::move(context));
    if (onConnected)
    {
        listener->SetConnectedCallback(MakeReadyStep(std::move(onConnected), connection));
    }
    InstallFailureCallbacks(*listener, onFailed);
    connection->SetChannel(processor->CreateChannel(ChannelConfig(host, port), listener), protocol);
}

void NolvaClient::ConnectMasterServer(const std::string& host, int port, MasterConnectedCallback onConnected,
                                      FailedCallback onFailed, std::shared_ptr<auth::AuthContext> context)
{
    if (m_masterProcessor == nullptr)
    {
        m_masterProcessor = CreateMasterProcessor();
    }
    if (context == nullptr)
    {
        context = m_masterAuthContext;
    }
    const std::shared_ptr<NolvaClient> self = shared_from_this();
    auto connection = std::make_shared<MasterServerConnection>(weak_from_this(), m_clock);
    auto listener = std::make_shared<ConnectionMessageChannelListener>(connection);
    listener->SetAuthenticateOnConnect(false);
    listener->SetAuthContext(context);
    if (onConnected)
    {
        listener->SetConnectedCallback(MakeReadyStep(std::move(onConnected), connection));
    }
    InstallFailureCallbacks(*listener, onFailed);

    core::connection::HandshakePair handshake;
    if (context != nullptr)
    {
        std::weak_ptr<MasterServerConnection> weakConnection = connection;
        std::weak_ptr<ConnectionMessageChannelListener> weakListener = listener;
        handshake.handshake = [weakConnection, weakListener, context](std::function<void()> complete,
                                                                      std::function<void()> fail)
        {
            const std::shared_ptr<MasterServerConnection> master = weakConnection.lock();
            if (master == nullptr)
            {
                NOLVA_LOG_DEBUG(NetworkLogger(),
                                "Trying to handshake, but MasterServerConnection was deleted");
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
                    complete();
                    if (const auto owner = weakListener.lock())
                    {
                        owner->ReportConnected();
                    }
                },
                [weakListener, fail](std::int32_t code, ErrorCategory category)
                {
                    if (const auto owner = weakListener.lock())
                    {
                        owner->ReportFailure(code, category);
                    }
                    fail();
                });
        };
        handshake.filter = [weakConnection, context](std::shared_ptr<net::object::Object> message)
        {
            const std::shared_ptr<MasterServerConnection> master = weakConnection.lock();
            return master != nullptr && context->IsAuthenticationMessage(master, message);
        };
    }
    connection->SetChannel(
        m_masterProcessor->CreateChannel(ChannelConfig(host, port), listener, std::move(handshake)),
        net::message::kProtocolTcp);
    if (m_nodeAuthContextFactory != nullptr)
    {
        connection->SetNodeAuthContextFactory(m_nodeAuthContextFactory);
    }
}

void NolvaClient::Poll()
{
    // A callback inside may release the last outside owner.
    const std::shared_ptr<NolvaClient> self = weak_from_this().lock();
    if (m_masterProcessor != nullptr)
    {
        m_masterProcessor->Process();
    }
    for (const auto& [protocol, processor] : m_roomProcessors)
    {
        if (processor != nullptr)
        {
            processor->Process();
        }
    }
    // By index: an update may make another connection ready, which appends.
    for (std::size_t i = 0; i < m_serverConnections.size();)
    {
        if (const std::shared_ptr<ServerConnection> connection = m_serverConnections[i].lock())
        {
            connection->Update();
            ++i;
        }
        else
        {
            m_serverConnections.erase(m_serverConnections.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

} // namespace nolva::client::ingame::network
