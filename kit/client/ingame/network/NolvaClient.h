// The in-game client facade: what the game holds. It makes the message-channel processors, connects to
// room servers and the master server with their logins, hands each connection to its caller once it is
// ready, and drives everything from one Poll per frame.
#pragma once

#include "client/core/connection/ReconnectableMessageChannelProcessor.h"
#include "client/core/http/HttpClient.h"
#include "client/ingame/auth/AuthContext.h"
#include "client/ingame/network/FailureEventArgs.h"
#include "client/ingame/network/ServerConnector.h"
#include "client/ingame/network/node/NodeAuthContextFactory.h"
#include "net/message/MessageChannelProcessor.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nolva::client::ingame::network
{

class MasterServerConnection;
class RoomServerConnection;
class ServerConnection;

struct RoomServerConnectEventArgs
{
    std::shared_ptr<RoomServerConnection> m_connection;
};

struct MasterServerConnectEventArgs
{
    std::shared_ptr<MasterServerConnection> m_connection;
};

// Always owned by a shared pointer (the factories make it so; the connects throw std::bad_weak_ptr
// otherwise). It never owns a connection: the caller keeps what its connected callback receives, and the
// client forgets a connection at the first Poll after its release. Every connect reports once, through
// one of its two callbacks (category 1 for a login failure, 0 for a channel failure).
//
// Game thread only; no lock, no thread. Poll holds the client while it runs, so a callback inside it may
// release the client, a connection or a context, or connect again.
class NolvaClient : public std::enable_shared_from_this<NolvaClient>
{
public:
    using RoomConnectedCallback = std::function<void(RoomServerConnectEventArgs)>;
    using MasterConnectedCallback = std::function<void(MasterServerConnectEventArgs)>;
    using FailedCallback = ServerConnector::FailedCallback;

    // Room and master logins with one application-id context over the id. Every request dispatcher and
    // clock client of the client's connections reads `clock` (empty: the real clocks).
    static std::shared_ptr<NolvaClient> Create(const std::string& applicationId, net::util::Clock clock = {});
    // Node logins through an HTTP session bought with the access token; the master logs in with the
    // application id; room servers reached directly have no login.
    static std::shared_ptr<NolvaClient>
    CreateWithHttpSession(const std::string& applicationId, const std::string& accessToken,
                          std::shared_ptr<core::http::HttpClient> httpClient, net::util::Clock clock = {});

    // Registers the in-game classes; no login context. Use the factories (derived test clients excepted).
    explicit NolvaClient(net::util::Clock clock = {});
    virtual ~NolvaClient();
    NolvaClient(const NolvaClient&) = delete;
    NolvaClient& operator=(const NolvaClient&) = delete;

    void SetMasterAuthContext(std::shared_ptr<auth::AuthContext> context)
    {
        m_masterAuthContext = std::move(context);
    }

    // Protocol 0 TCP, 1 reliable UDP, 2 multi-port, any other a TCP processor of its own. An empty context
    // takes the room default.
    void ConnectRoomServer(const std::string& host, int port, int protocol, RoomConnectedCallback onConnected,
                           FailedCallback onFailed, std::shared_ptr<auth::AuthContext> context = nullptr);
    // Over TCP on a reconnecting channel whose login is its handshake, again after every reconnection;
    // other messages wait for it. An empty context takes the master default.
    void ConnectMasterServer(const std::string& host, int port, MasterConnectedCallback onConnected,
                             FailedCallback onFailed, std::shared_ptr<auth::AuthContext> context = nullptr);

    // ServerConnector::Poll: the master processor, the room processors by ascending protocol, then each
    // live ready connection's Update in the order it became ready.
    void Poll();

    const net::util::Clock& GetClock() const { return m_clock; }
    const std::shared_ptr<node::NodeAuthContextFactory>& GetNodeAuthContextFactory() const
    {
        return m_nodeAuthContextFactory;
    }
    std::size_t GetServerConnectionCount() const { return m_connector.GetConnectionCount(); }

protected:
    virtual std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor> CreateMasterProcessor();
    virtual std::unique_ptr<net::message::MessageChannelProcessor> CreateRoomProcessor(int protocol);

    // One application-id context as room and master default (what Create does).
    void UseApplicationId(const std::string& applicationId);

private:
    template <class Args, class Connection>
    std::function<void()> MakeReadyStep(std::function<void(Args)> onConnected,
                                        const std::shared_ptr<Connection>& connection);

    net::util::Clock m_clock;
    std::shared_ptr<auth::AuthContext> m_roomAuthContext;
    std::shared_ptr<auth::AuthContext> m_masterAuthContext;
    std::shared_ptr<node::NodeAuthContextFactory> m_nodeAuthContextFactory;
    // Last, so that its processors go first; it tracks each connection from the moment it is ready.
    ServerConnector m_connector;
};

} // namespace nolva::client::ingame::network
