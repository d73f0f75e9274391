/*
 * Builds clients with their default logins and turns each connect request into a connection object
 * handed to m_connector, which does the connecting and polling. A connect picks the caller's login
 * context or the stored default, wraps the success callback in a ready step and passes the failure
 * callback on as it is. The ready step has m_connector track the connection, then gives it to the
 * caller. Defaults are read at the moment of the connect, so they must be set before one that
 * relies on them.
 */
#include "client/ingame/network/NolvaClient.h"

#include "client/ingame/auth/ApplicationIdAuthContext.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/network/node/HttpSessionNodeAuthContextFactory.h"
#include "net/message/ProcessorFactory.h"

#include <utility>

namespace nolva::client::ingame::network
{

std::shared_ptr<NolvaClient> NolvaClient::Create(const std::string& applicationId, net::util::Clock clock)
{
    auto client = std::make_shared<NolvaClient>(std::move(clock));
    client->UseApplicationId(applicationId);
    return client;
}

// Leaves m_roomAuthContext null, so ConnectRoomServer without a context passes null on. The access
// token goes to the node factory, while the master login uses the application id.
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

// The two lambdas call virtual methods, so a derived client can supply its own processors. They
// hold a bare this; m_connector is a member, so it ends with the client.
NolvaClient::NolvaClient(net::util::Clock clock)
    : m_clock(std::move(clock)), m_connector([this](int protocol) { return CreateRoomProcessor(protocol); },
                                             [this] { return CreateMasterProcessor(); })
{
    RegisterIngameClasses();
}

NolvaClient::~NolvaClient() = default;

// Both defaults share one context object; a later SetMasterAuthContext replaces the master's
// alone.
void NolvaClient::UseApplicationId(const std::string& applicationId)
{
    m_roomAuthContext = std::make_shared<auth::ApplicationIdAuthContext>(applicationId);
    SetMasterAuthContext(m_roomAuthContext);
}

std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor> NolvaClient::CreateMasterProcessor()
{
    return ServerConnector::MakeDefaultMasterProcessor();
}

std::unique_ptr<net::message::MessageChannelProcessor> NolvaClient::CreateRoomProcessor(int protocol)
{
    return net::message::MessageChannelProcessorFactory(protocol);
}

// The client is captured weakly, so a pending connect does not keep it alive. If it is gone by
// then, tracking is skipped but onConnected still runs.
template <class Args, class Connection>
std::function<void()> NolvaClient::MakeReadyStep(std::function<void(Args)> onConnected,
                                                 const std::shared_ptr<Connection>& connection)
{
    // Holds the connection until the outcome: nothing else does before the caller takes it.
    return [weakClient = weak_from_this(), onConnected = std::move(onConnected), connection]
    {
        if (const std::shared_ptr<NolvaClient> client = weakClient.lock())
        {
            client->m_connector.Track(connection);
        }
        onConnected(Args{connection});
    };
}

void NolvaClient::ConnectRoomServer(const std::string& host, int port, int protocol,
                                    RoomConnectedCallback onConnected, FailedCallback onFailed,
                                    std::shared_ptr<auth::AuthContext> context)
{
    // Also keeps the client alive to the end of this call, should anything run inside Connect
    // release it.
    const std::shared_ptr<NolvaClient> self = shared_from_this();
    auto connection = std::make_shared<RoomServerConnection>(m_clock);
    m_connector.Connect(
        connection, host, port, protocol, context != nullptr ? std::move(context) : m_roomAuthContext,
        onConnected ? MakeReadyStep(std::move(onConnected), connection) : nullptr, std::move(onFailed));
}

void NolvaClient::ConnectMasterServer(const std::string& host, int port, MasterConnectedCallback onConnected,
                                      FailedCallback onFailed, std::shared_ptr<auth::AuthContext> context)
{
    const std::shared_ptr<NolvaClient> self = shared_from_this();
    auto connection = std::make_shared<MasterServerConnection>(weak_from_this(), m_clock);
    m_connector.ConnectMaster(
        connection, host, port, context != nullptr ? std::move(context) : m_masterAuthContext,
        onConnected ? MakeReadyStep(std::move(onConnected), connection) : nullptr, std::move(onFailed));
    // Null for a client made by Create, whose master connections then get no factory from here.
    if (m_nodeAuthContextFactory != nullptr)
    {
        connection->SetNodeAuthContextFactory(m_nodeAuthContextFactory);
    }
}

void NolvaClient::Poll()
{
    // A callback inside may release the last outside owner.
    const std::shared_ptr<NolvaClient> self = weak_from_this().lock();
    m_connector.Poll();
}

} // namespace nolva::client::ingame::network
