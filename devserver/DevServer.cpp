/*
 * Runs the server's listeners and services on one thread, driven by repeated calls to Process.
 * Start checks handlers and port numbers before it opens a socket, then makes passes until the
 * listeners are up or one has failed. An arriving channel or session becomes a Connection in
 * m_connections, where the rooms and replicas find it by id through lookups set in the
 * constructor. Each pass runs the transports, then closes connections that have passed a limit.
 * OnConnectionClosed takes a connection out of the map and tells the rooms.
 */
#include "devserver/DevServer.h"

#include "client/match/RegisterMatchClasses.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "devserver/DevServerLog.h"
#include "devserver/transport/DevServerListeners.h"
#include "devserver/transport/ReliableUdpProcessor.h"
#include "net/channel/SocketAddressUtil.h"
#include "net/channel/SocketErrors.h"
#include "net/logging/LogManager.h"
#include "net/message/ProcessorFactory.h"
#include "net/message/TcpProcessorFactory.h"

#include <algorithm>
#include <iterator>

namespace nolva::devserver
{

namespace
{

// Enough for a loopback listen (done in the first pass or two), not long enough to hang on a failure.
constexpr int kStartPasses = 1000;
// Enough for the queued closes of every listener to run.
constexpr int kStopPasses = 10;

// 0 stands for a disabled listener and for one that is not up. The number comes from the bound
// address because a configured port of 0 lets the system choose.
std::uint16_t PortOf(const std::shared_ptr<net::message::ServerMessageChannel>& server)
{
    return server != nullptr && server->IsConnected() ? server->GetLocalAddress().GetPort() : 0;
}

// A disabled listener has no channel and counts as listening; otherwise Start would wait for it in
// vain.
bool Listens(const std::shared_ptr<net::message::ServerMessageChannel>& server)
{
    return server == nullptr || server->IsConnected();
}

// The inverse of GetRoomPort for the room transports. The default also takes kMasterTcp, which
// GetRoomPort would then answer with the room TCP port, so this is of use for rooms only.
std::int32_t ProtocolOf(Transport transport)
{
    switch (transport)
    {
    case Transport::kRoomReliableUdp: return net::message::kProtocolReliableUdp;
    case Transport::kRoomMultiPort: return net::message::kProtocolMultiPort;
    default: return net::message::kProtocolTcp;
    }
}

} // namespace

const std::shared_ptr<net::logging::Logger>& DevServerLogger()
{
    // Bound on the first call and kept, so later log lines skip the lookup by name.
    static const std::shared_ptr<net::logging::Logger>& logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.devserver");
    return logger;
}

std::shared_ptr<DevServer> DevServer::Create(DevServerConfig config)
{
    // The core classes, then the room and match-room ones the room service speaks.
    client::match::RegisterMatchClasses();
    client::replica::RegisterReplicaClasses();
    // A shared_ptr must own the server before Start and Process run, as they use weak_from_this
    // and shared_from_this. Neither would work from inside the constructor.
    return std::shared_ptr<DevServer>(new DevServer(std::move(config)));
}

// The services' initializers read m_config, so it has to be declared ahead of them in the class:
// members are built in the order of declaration, not in the order written here.
DevServer::DevServer(DevServerConfig config)
    : m_config(std::move(config)),
      m_sessions(m_config.m_clock, m_config.m_nonceLifetimeMs, m_config.m_sessionsEnabled,
                 m_config.m_maxOutstandingNonces, m_config.m_maxSessions, m_config.m_maxUsedClientNonces),
      m_auth(m_config.m_applicationIds, m_sessions, m_config.m_maxRememberedClientIds),
      m_time(m_config.m_clock, m_config.m_clockSkewMs), m_directory(m_config.m_directory),
      m_rooms(
          m_config.m_rooms,
          [this](std::uint64_t id)
          {
              // The raw pointer is good only while the entry stays in the map, so callers look it
              // up again by id rather than keep it. Null means that the connection has ended.
              const auto found = m_connections.find(id);
              return found != m_connections.end() ? found->second.get() : nullptr;
          },
          m_config.m_clock),
      m_replicas(m_config.m_replicas, m_rooms,
                 [this](std::uint64_t id)
                 {
                     const auto found = m_connections.find(id);
                     return found != m_connections.end() ? found->second.get() : nullptr;
                 }),
      m_httpAuth(m_config.m_httpAuth, m_sessions, m_config.m_clock, &m_faults),
      m_tcpProcessor(net::message::TcpMessageChannelProcessorFactory()),
      m_reliableUdpProcessor(MakeReliableUdpProcessor(m_config.m_reliableUdpSettings))
{
    // The secrets live in the services from now on.
    m_auth.SetNodeAdminApplicationId(std::move(m_config.m_nodeAdminApplicationId));
    // A moved-from string may still hold its characters, so it is emptied explicitly. Code after
    // this point finds these four settings empty in m_config and must not read them there.
    m_config.m_nodeAdminApplicationId.clear();
    m_config.m_applicationIds.clear();
    m_config.m_httpAuth.m_accessTokens.clear();
    m_config.m_httpAuth.m_keyPem.clear();
    m_rooms.AddChangeListener(&m_directory);
    m_rooms.AddChangeListener(&m_replicas);
    m_rooms.SetReplicaOwnerLookup(
        [this](std::int64_t roomId, std::int64_t replicaId) -> const client::core::UID*
        {
            // The room is compared as well as the id: a replica that exists in another room gives
            // null, just as an unknown id does. The pointer belongs to the replica's record.
            const replica_wire::ReplicaRecord* replica = m_replicas.Find(replicaId);
            return replica != nullptr && replica->roomId == roomId ? replica->owner.get() : nullptr;
        });
    // Every element of the array is evaluated, so one refusal does not keep the later services
    // from registering, as a chain of && would. The constructor has no result to return, so the
    // refusal is kept for Start to report.
    const bool registered[] = {
        m_auth.RegisterHandlers(m_handlers),      m_sessions.RegisterHandlers(m_handlers),
        m_time.RegisterHandlers(m_handlers),      m_rooms.RegisterHandlers(m_handlers),
        m_directory.RegisterHandlers(m_handlers), m_replicas.RegisterHandlers(m_handlers),
        m_store.RegisterHandlers(m_handlers)};
    m_handlersRefused =
        std::find(std::begin(registered), std::end(registered), false) != std::end(registered);
}

DevServer::~DevServer()
{
    // No shared_ptr owns the server any more, so the weak pointers Start gave to the listeners
    // have expired and cannot lead their callbacks back into an object being destroyed.
    Stop();
    // The acceptor first: its sessions' channels live on processors of its own.
    m_multiPort.reset();
}

bool DevServer::Start()
{
    // A server starts once. The flag is set before the checks, so a second call is refused even
    // when the first one failed.
    if (m_started)
    {
        return false;
    }
    m_started = true;
    // m_started is already true here, so each early failure also sets m_listenFailed; that keeps
    // IsListening false although no listener exists.
    if (m_handlersRefused)
    {
        m_listenFailed = true;
        NOLVA_LOG_ERROR(DevServerLogger(), "a service's handlers were refused; not listening");
        return false;
    }
    if (!m_handlers.CheckFailureClasses())
    {
        m_listenFailed = true;
        NOLVA_LOG_ERROR(DevServerLogger(), "a request class has no failure class; not listening");
        return false;
    }
    // The sockets refuse such a port too (10049), but only when its own listen runs, after others may have
    // opened; checked first, a bad port opens none.
    struct Port
    {
        bool enabled;
        Transport transport;
        // Wider than a port, so that a bad number reaches the check uncut: in 16 bits 65536 would
        // turn into 0 and pass.
        std::int32_t number;
    };
    const Port ports[] = {
        {m_config.m_master.m_enabled, Transport::kMasterTcp, m_config.m_master.m_port},
        {m_config.m_roomTcp.m_enabled, Transport::kRoomTcp, m_config.m_roomTcp.m_port},
        {m_config.m_roomReliableUdp.m_enabled, Transport::kRoomReliableUdp,
         m_config.m_roomReliableUdp.m_port},
        {m_config.m_multiPortEnabled, Transport::kRoomMultiPort, m_config.m_multiPort.m_tcpPort},
        {m_config.m_multiPortEnabled, Transport::kRoomMultiPort, m_config.m_multiPort.m_udpPort},
    };
    for (const Port& port : ports)
    {
        // The number of a disabled listener is ignored: 70000 does no harm there, while on an
        // enabled one it ends the start.
        if (port.enabled && !net::channel::IsPortInRange(port.number))
        {
            m_listenFailed = true;
            NOLVA_LOG_ERROR(DevServerLogger(), TransportName(port.transport)
                                                   << " port " << port.number << " is not from 0 to 65535");
            return false;
        }
    }
    // Opened first: it fails or listens at once, and a failure leaves nothing else open.
    if (m_config.m_httpAuth.m_enabled && !m_httpAuth.Start(m_config.m_host))
    {
        m_listenFailed = true;
        return false;
    }
    // Weak, because the server owns the channels that hold the listeners; an owning pointer would
    // close a cycle and neither side would be freed.
    const std::weak_ptr<DevServer> self = weak_from_this();
    // Gives null for a disabled listener. A channel it returns need not be listening yet: the
    // passes below let the listen run and its failure arrive.
    const auto listen = [&](net::message::MessageChannelProcessor& processor, const ListenerConfig& listener,
                            Transport transport) -> std::shared_ptr<net::message::ServerMessageChannel>
    {
        if (!listener.m_enabled)
        {
            return nullptr;
        }
        net::message::ServerMessageChannelConfig config;
        config.m_host = m_config.m_host;
        config.m_port = listener.m_port;
        config.m_channelConfig = std::make_shared<net::message::MessageChannelConfig>();
        return processor.CreateServerChannel(config, MakeServerListener(self, transport));
    };
    m_master = listen(*m_tcpProcessor, m_config.m_master, Transport::kMasterTcp);
    m_roomTcp = listen(*m_tcpProcessor, m_config.m_roomTcp, Transport::kRoomTcp);
    m_roomReliableUdp =
        listen(*m_reliableUdpProcessor, m_config.m_roomReliableUdp, Transport::kRoomReliableUdp);
    if (m_config.m_multiPortEnabled)
    {
        // A copy, so that the host shared by all listeners can replace whatever the multi-port
        // settings name, with m_config left as it was.
        MultiPortAcceptorConfig multiPort = m_config.m_multiPort;
        multiPort.m_host = m_config.m_host;
        m_multiPort = MultiPortAcceptor::Create(multiPort, MakeMultiPortListener(self));
        m_multiPort->Start();
    }
    // A failure reported through OnListenFailed during a pass ends the loop after that pass. With
    // every listener disabled IsListening is true at once and no pass is made. The limit counts
    // passes, not time.
    for (int pass = 0; pass < kStartPasses && !m_listenFailed && !IsListening(); ++pass)
    {
        Process();
    }
    if (!IsListening())
    {
        NOLVA_LOG_ERROR(DevServerLogger(), "could not listen on " << m_config.m_host);
        // Nothing stays half open: the other listeners give their ports back, and their closes finish
        // here rather than never (a transport freed with a close still queued leaks).
        Stop();
        for (int pass = 0; pass < kStopPasses; ++pass)
        {
            Process();
        }
        return false;
    }
    // A configured auth URL takes precedence. Otherwise the directory gets the HTTP service's own
    // URL, built on the advertised host if there is one, since a wildcard listen host is nothing a
    // client can connect to.
    if (m_httpAuth.IsRunning() && m_config.m_directory.m_authUrl.empty())
    {
        const std::string& host = !m_config.m_directory.m_advertisedHost.empty()
                                      ? m_config.m_directory.m_advertisedHost
                                      : m_config.m_host;
        m_directory.SetOwnNodeAuthUrl(m_httpAuth.GetUrl(host));
    }
    // Listed with the ports the listeners got.
    const std::pair<bool, Transport> rooms[] = {
        {m_config.m_roomTcp.m_enabled, Transport::kRoomTcp},
        {m_config.m_roomReliableUdp.m_enabled, Transport::kRoomReliableUdp},
        {m_config.m_multiPortEnabled, Transport::kRoomMultiPort},
    };
    for (const auto& [enabled, transport] : rooms)
    {
        if (enabled)
        {
            // ProtocolOf and GetRoomPort work as a pair: kRoomMultiPort becomes kProtocolMultiPort
            // and that the acceptor's TCP port, so its UDP port is not passed on here.
            m_directory.AddOwnNode(transport, m_config.m_host, GetRoomPort(ProtocolOf(transport)));
        }
    }
    NOLVA_LOG_INFO(DevServerLogger(), "listening on " << m_config.m_host << ": master tcp " << GetMasterPort()
                                                      << ", room tcp " << GetRoomTcpPort() << ", room rudp "
                                                      << GetRoomReliableUdpPort() << ", room multi-port tcp "
                                                      << GetMultiPortTcpPort() << " udp "
                                                      << GetMultiPortUdpPort() << " (0: disabled)");
    return true;
}

// Asks the channels on each call, so the answer turns false again when an enabled listener closes
// after a good start.
bool DevServer::IsListening() const
{
    return m_started && !m_listenFailed && Listens(m_master) && Listens(m_roomTcp) &&
           Listens(m_roomReliableUdp) && (m_multiPort == nullptr || m_multiPort->IsListening());
}

// The transports go first, so a frame whose last bytes arrive in this pass is complete before
// CloseStalledFrames looks at it. SendDueAnswers comes before CloseOverfullQueues, so a connection
// that it pushes past the bound is closed in the same pass.
void DevServer::Process()
{
    // A callback may drop the last outside owner; the pass finishes on this one.
    const std::shared_ptr<DevServer> self = shared_from_this();
    m_tcpProcessor->Process();
    m_reliableUdpProcessor->Process();
    if (m_multiPort != nullptr)
    {
        m_multiPort->Process();
    }
    m_httpAuth.Process();
    SendDueAnswers();
    CloseOverfullQueues();
    CloseStalledFrames();
    CloseLateLogins();
}

// Starts the closes but does not wait for them: their ends may arrive only in later passes, which
// is why Start goes on calling Process after a failed listen. It may run more than once, as after
// such a failure and again from the destructor.
void DevServer::Stop()
{
    DropConnections();
    // The closed channels stay in their members. Resetting them would make IsListening take them
    // for disabled listeners and answer true.
    for (const auto* server : {&m_master, &m_roomTcp, &m_roomReliableUdp})
    {
        if (*server != nullptr)
        {
            (*server)->Close();
        }
    }
    if (m_multiPort != nullptr)
    {
        m_multiPort->Close();
    }
    m_httpAuth.Stop();
    m_delayed.clear();
}

std::uint16_t DevServer::GetMasterPort() const { return PortOf(m_master); }
std::uint16_t DevServer::GetRoomTcpPort() const { return PortOf(m_roomTcp); }
std::uint16_t DevServer::GetRoomReliableUdpPort() const { return PortOf(m_roomReliableUdp); }
std::uint16_t DevServer::GetMultiPortTcpPort() const
{
    return m_multiPort != nullptr ? m_multiPort->GetTcpPort() : 0;
}
std::uint16_t DevServer::GetMultiPortUdpPort() const
{
    return m_multiPort != nullptr ? m_multiPort->GetUdpPort() : 0;
}
// An unknown protocol gets the room TCP port, not 0. The multi-port answer is the TCP port of its
// pair.
std::uint16_t DevServer::GetRoomPort(std::int32_t protocol) const
{
    switch (protocol)
    {
    case net::message::kProtocolReliableUdp: return GetRoomReliableUdpPort();
    case net::message::kProtocolMultiPort: return GetMultiPortTcpPort();
    default: return GetRoomTcpPort();
    }
}

// Only records the failure, as it can arrive in the middle of a pass; Start sees the flag when the
// pass is over and does the closing.
void DevServer::OnListenFailed(const char* listener, std::int32_t code)
{
    m_listenFailed = true;
    NOLVA_LOG_ERROR(DevServerLogger(), listener << " listener failed with socket error "
                                                << net::channel::DescribeTransportError(code));
}

// Connections

void DevServer::Open(std::shared_ptr<Connection> connection)
{
    // The open time and the queue bound are set before the connection enters the map, so the
    // checks in Process do not meet it with the defaults of 0, an age counted from the clock's
    // start and no bound.
    connection->SetOpenedAt(Now());
    connection->SetMaxQueuedSendBytes(m_config.m_maxQueuedSendBytes);
    TakeRawBodies(connection);
    NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << " opened ("
                                                    << TransportName(connection->GetTransport()) << ", "
                                                    << connection->Describe() << ")");
    // std::move is only a cast; the pointer moves inside emplace, after GetId has returned, so the
    // order in which the arguments are evaluated does not matter.
    m_connections.emplace(connection->GetId(), std::move(connection));
}

std::shared_ptr<Connection>
DevServer::OnChannelOpen(Transport transport, const std::shared_ptr<net::message::MessageChannel>& channel)
{
    // OnSessionOpen draws on the same counter, so a channel and a session do not share an id and
    // m_connections can hold both.
    auto connection = std::make_shared<Connection>(m_nextConnectionId++, transport, channel);
    // Passed as a copy: Open moves its own pointer into the map and the one returned here stays
    // valid.
    Open(connection);
    return connection;
}

std::shared_ptr<Connection> DevServer::OnSessionOpen(const std::shared_ptr<MultiPortSession>& session)
{
    auto connection = std::make_shared<Connection>(m_nextConnectionId++, session);
    // The index holds the connection weakly, so it does not keep one alive after m_connections
    // lets go.
    m_sessionConnections[session.get()] = connection;
    Open(connection);
    return connection;
}

// The session's address serves as a key only and is not followed. Null means an unknown session or
// one whose connection is gone.
std::shared_ptr<Connection> DevServer::FindSession(const MultiPortSession* session) const
{
    const auto found = m_sessionConnections.find(session);
    return found != m_sessionConnections.end() ? found->second.lock() : nullptr;
}

// The first report of an end counts: a repeated one erases nothing and returns, so the rooms hear
// of it once. The argument must not refer to the map's own entry, which the erase destroys while
// connection is still read below.
void DevServer::OnConnectionClosed(const std::shared_ptr<Connection>& connection)
{
    if (m_connections.erase(connection->GetId()) == 0)
    {
        return;
    }
    if (connection->GetSession() != nullptr)
    {
        // The key is a bare address that a later session may be given, so the entry leaves
        // together with its connection.
        m_sessionConnections.erase(connection->GetSession().get());
    }
    // Lookups by this id already give null, so the rooms and replicas cannot reach the ended
    // connection through them while they deal with its leaving. The notifications go out after the
    // rooms have done so.
    m_rooms.OnConnectionClosed(*connection);
    m_replicas.SendNotifications();
    NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << " closed ("
                                                    << TransportName(connection->GetTransport()) << ", "
                                                    << connection->Describe() << ")");
}

void DevServer::CloseStalledFrames()
{
    const std::int64_t deadlineMs = m_config.m_frameDeadlineMs;
    // A deadline of 0 or less turns the check off.
    if (deadlineMs <= 0)
    {
        return;
    }
    const std::int64_t now = Now();
    // Owning pointers, so a connection whose map entry goes during the closes still exists for the
    // log and the call.
    std::vector<std::shared_ptr<Connection>> stalled;
    for (const auto& [id, connection] : m_connections)
    {
        // The setting is in milliseconds and the clock in nanoseconds: 5000 becomes 5000000000
        // before the comparison.
        if (!connection->IsClosing() &&
            connection->FrameOverdue(now, deadlineMs * net::util::kNanosecondsPerMillisecond))
        {
            stalled.push_back(connection);
        }
    }
    // Closed after the walk: a close may end the connection, and its entry, at once.
    for (const std::shared_ptr<Connection>& connection : stalled)
    {
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId()
                                                        << " closed: a frame stayed incomplete for more than "
                                                        << deadlineMs << " ms ("
                                                        << connection->GetHeldFrameBytes() << " bytes held)");
        // An ordinary close, which can still send what is queued: the stall is in what the peer
        // sends, not in what it reads.
        connection->Close();
    }
}

void DevServer::CloseOverfullQueues()
{
    if (m_config.m_maxQueuedSendBytes == 0)
    {
        return;
    }
    std::vector<std::shared_ptr<Connection>> overfull;
    for (const auto& [id, connection] : m_connections)
    {
        // IsClosing is not asked here, unlike in CloseStalledFrames. A connection whose send
        // passed the bound already counts as closing, and skipping it would leave it waiting for
        // CloseDiscarding.
        if (connection->IsOverQueueBound())
        {
            overfull.push_back(connection);
        }
    }
    // Closed after the walk, as in CloseStalledFrames.
    for (const std::shared_ptr<Connection>& connection : overfull)
    {
        // Prefers the size noted when a send passed the bound: with a bound of 1000 and a send
        // that left 1500, the log says 1500 even if the queue has shrunk since. That size is 0
        // when only the TCP half of a multi-port session is over, and the present queue is
        // reported instead.
        const std::size_t held = connection->GetQueueOverflowBytes() > 0 ? connection->GetQueueOverflowBytes()
                                                                         : connection->GetQueuedSendBytes();
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << " closed: " << held
                                                        << " bytes queued for it, more than the bound of "
                                                        << m_config.m_maxQueuedSendBytes << " ("
                                                        << TransportName(connection->GetTransport()) << ", "
                                                        << connection->Describe() << ")");
        connection->CloseDiscarding();
    }
}

void DevServer::DropConnections()
{
    // Walks the copy that GetConnections makes, since a close may erase entries from m_connections
    // and upset a walk over the map itself.
    for (const std::shared_ptr<Connection>& connection : GetConnections())
    {
        connection->Close();
    }
}

// A snapshot: later opens and closes do not change it, and its pointers keep alive connections
// that have since left the map.
std::vector<std::shared_ptr<Connection>> DevServer::GetConnections() const
{
    std::vector<std::shared_ptr<Connection>> connections;
    connections.reserve(m_connections.size());
    for (const auto& [id, connection] : m_connections)
    {
        connections.push_back(connection);
    }
    return connections;
}

// A null uid asks for a new user. If none can be made the result is empty and no session is
// opened.
std::optional<OpenedSession> DevServer::OpenSession(std::shared_ptr<client::core::UID> uid)
{
    if (uid == nullptr)
    {
        uid = AuthService::NewUserUid();
        if (uid == nullptr)
        {
            return std::nullopt;
        }
    }
    return m_sessions.Open(std::move(uid));
}

} // namespace nolva::devserver
