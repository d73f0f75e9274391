/*
 * Pairs a client's TCP connection with its reliable-UDP connection and hands the pair to the
 * owner's listener as one session. Process drives everything: the channel listeners below turn
 * transport events into calls on the acceptor, which moves a session from kAwaitingUdp through
 * kOpen to kClosed, or straight to kClosed if it never pairs. An accepted TCP channel opens a UDP
 * port, the listening port sends its PortMessage, and the first matching handshake opens the
 * session. The list m_sessions is the shared state; EndSession takes a session out of it before
 * closing its channels, so that their close events find nothing left to end.
 */
#include "devserver/transport/MultiPortAcceptor.h"

#include "devserver/transport/ReliableUdpProcessor.h"
#include "net/channel/RUDPServerChannel.h"
#include "net/channel/RUDPSocketChannel.h"
#include "net/heartbeat/message/HeartbeatMessage.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "net/message/DefaultServerMessageChannel.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/PortMessage.h"
#include "net/message/ServerMessageChannelListener.h"
#include "net/message/TcpProcessorFactory.h"
#include "net/util/Clock.h"

#include <algorithm>

namespace nolva::devserver
{

namespace
{

using net::message::MessageChannel;
using net::message::MessageChannelListener;

using net::util::kNanosecondsPerMillisecond;
// Past this a pairing time-out would overflow in nanoseconds; no client waits this long anyway.
constexpr std::int64_t kMaxPairingTimeoutMs = 2'147'483'647;

// The logger is looked up by name on the first call and the same reference is used from then on.
const std::shared_ptr<net::logging::Logger>& AcceptorLogger()
{
    static const std::shared_ptr<net::logging::Logger>& logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.devserver.multiport");
    return logger;
}

// The listener of one accepted channel, on either side; it reaches the acceptor and the session whose
// pairing port the channel came to (none for TCP and for the configured UDP port) weakly.
class SessionChannelListener final : public MessageChannelListener
{
public:
    // One class serves both sides: udp picks which group of acceptor methods the events go to, and
    // pairing matters for OnConnect on the UDP side alone.
    SessionChannelListener(std::weak_ptr<MultiPortAcceptor> acceptor, bool udp,
                           std::weak_ptr<MultiPortSession> pairing)
        : m_acceptor(std::move(acceptor)), m_pairing(std::move(pairing)), m_udp(udp)
    {
    }

    void OnConnect(const net::message::MessageChannelEvent& event) override
    {
        // The locked pointer also keeps the acceptor alive until the call returns; once the
        // acceptor is gone, the event is dropped.
        if (const std::shared_ptr<MultiPortAcceptor> acceptor = m_acceptor.lock())
        {
            // An empty or expired pairing locks to null, which OnUdpConnect treats as a peer that
            // no session waits for.
            m_udp ? acceptor->OnUdpConnect(event.channel, m_pairing.lock())
                  : acceptor->OnTcpConnect(event.channel);
        }
    }
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        if (const std::shared_ptr<MultiPortAcceptor> acceptor = m_acceptor.lock())
        {
            m_udp ? acceptor->OnUdpMessage(event.channel, event.message)
                  : acceptor->OnTcpMessage(event.channel, event.message);
        }
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent& event) override
    {
        if (const std::shared_ptr<MultiPortAcceptor> acceptor = m_acceptor.lock())
        {
            m_udp ? acceptor->OnUdpClose(event.channel) : acceptor->OnTcpClose(event.channel);
        }
    }
    // An error is logged and nothing more: here a session ends through OnClose, not through an
    // error event.
    void OnError(const net::message::MessageChannelErrorEvent& event) override
    {
        NOLVA_LOG_DEBUG(AcceptorLogger(), (m_udp ? "UDP" : "TCP") << " session error " << event.code);
    }
    void OnDetach() override {}

private:
    std::weak_ptr<MultiPortAcceptor> m_acceptor;
    std::weak_ptr<MultiPortSession> m_pairing;
    bool m_udp;
};

// Of the TCP server, the configured UDP port, or one session's pairing port.
class ServerListener final : public net::message::ServerMessageChannelListener
{
public:
    ServerListener(std::weak_ptr<MultiPortAcceptor> acceptor, bool udp,
                   std::weak_ptr<MultiPortSession> pairing = {})
        : m_acceptor(std::move(acceptor)), m_pairing(std::move(pairing)), m_udp(udp)
    {
    }

    // Every channel accepted on a port inherits that port's pairing, and this is how OnUdpConnect
    // learns which session a handshake belongs to without searching for it.
    std::shared_ptr<MessageChannelListener> CreateChannelListener() override
    {
        return std::make_shared<SessionChannelListener>(m_acceptor, m_udp, m_pairing);
    }
    // Matters for pairing ports alone. The TCP server and the configured UDP port have no pairing,
    // and IsListening asks those servers directly instead.
    void OnListen(const net::message::ServerMessageChannelEvent&) override
    {
        const std::shared_ptr<MultiPortAcceptor> acceptor = m_acceptor.lock();
        if (const std::shared_ptr<MultiPortSession> pairing = m_pairing.lock();
            acceptor != nullptr && pairing)
        {
            acceptor->OnPairingListen(pairing);
        }
    }
    void OnAccept(const net::message::ServerMessageChannelAcceptEvent&) override {}
    void OnClose(const net::message::ServerMessageChannelEvent&) override {}
    void OnError(const net::message::ServerMessageChannelErrorEvent& event) override
    {
        const std::shared_ptr<MultiPortAcceptor> acceptor = m_acceptor.lock();
        // On a session's own port the error costs that one session. On the two shared servers, or
        // once the session or the acceptor is gone, it is just logged.
        if (const std::shared_ptr<MultiPortSession> pairing = m_pairing.lock();
            acceptor != nullptr && pairing)
        {
            acceptor->OnPairingListenFailed(pairing, event.code);
            return;
        }
        NOLVA_LOG_WARN(AcceptorLogger(), (m_udp ? "UDP" : "TCP") << " server error " << event.code);
    }
    void OnDetach() override {}

private:
    std::weak_ptr<MultiPortAcceptor> m_acceptor;
    std::weak_ptr<MultiPortSession> m_pairing;
    bool m_udp;
};

// Gives null for an empty pointer, another kind of message channel or a socket channel that is not
// reliable UDP. The result is not owned, so it must not be kept longer than the server.
net::channel::RUDPServerChannel*
RudpServerOf(const std::shared_ptr<net::message::ServerMessageChannel>& server)
{
    const auto* messageServer = dynamic_cast<const net::message::DefaultServerMessageChannel*>(server.get());
    if (messageServer == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<net::channel::RUDPServerChannel*>(messageServer->GetServerSocketChannel().get());
}

// The heartbeat of the configuration, in the SYN+ACK of the peers that the server accepts from now on.
void Announce(const std::shared_ptr<net::message::ServerMessageChannel>& server,
              const MultiPortAcceptorConfig& config)
{
    if (net::channel::RUDPServerChannel* socketServer = RudpServerOf(server))
    {
        // Read, changed and written back whole, so that the parameters other than the two
        // heartbeat values stay as they were.
        net::channel::ReliabilityParameters parameters = socketServer->GetParameters();
        parameters.heartbeatInterval = config.m_heartbeatInterval;
        parameters.heartbeatTimeout = config.m_heartbeatTimeout;
        socketServer->SetParameters(parameters);
    }
}

// Null for an empty channel or one that does not run on reliable UDP; OnUdpConnect then takes both
// heartbeat values as 0.
const net::channel::RUDPSocketChannel* RudpPeerOf(const std::shared_ptr<MessageChannel>& channel)
{
    return channel != nullptr
               ? dynamic_cast<const net::channel::RUDPSocketChannel*>(channel->GetSocketChannel().get())
               : nullptr;
}

} // namespace

// The constructor is private, which rules out make_shared. Shared ownership is needed because
// Start and OnTcpConnect hand out weak_from_this and Process calls shared_from_this.
std::shared_ptr<MultiPortAcceptor>
MultiPortAcceptor::Create(const MultiPortAcceptorConfig& config,
                          std::shared_ptr<MultiPortAcceptorListener> listener)
{
    return std::shared_ptr<MultiPortAcceptor>(new MultiPortAcceptor(config, std::move(listener)));
}

// Opens no port: the server listeners need a weak pointer to this object, which does not exist
// until Create has wrapped it, so that work waits for Start. The heartbeat executor runs on the
// monotonic clock of the UDP settings, the same settings whose clock Now reads.
MultiPortAcceptor::MultiPortAcceptor(const MultiPortAcceptorConfig& config,
                                     std::shared_ptr<MultiPortAcceptorListener> listener)
    : m_config(config), m_listener(std::move(listener)), m_executor(config.m_udpSettings.clock.monotonic),
      m_tcpProcessor(net::message::TcpMessageChannelProcessorFactory()),
      m_udpProcessor(MakeReliableUdpProcessor(config.m_udpSettings))
{
    // The client's PortMessage class is what this side sends; the heartbeat classes come with the listener.
    net::object::MetaClassT<PortMessage>::GetInstance();
    net::object::MetaClassT<net::heartbeat::message::HeartbeatMessage>::GetInstance();
}

// Weak pointers to this object no longer lock here, so the closes below call none of its methods
// and m_listener hears of no session ending; call Close first where OnSessionClose matters. The
// heartbeats were given a pointer to m_executor, so they are let go while it still exists.
MultiPortAcceptor::~MultiPortAcceptor()
{
    const std::vector<std::shared_ptr<MultiPortSession>> sessions = std::move(m_sessions);
    m_sessions.clear();
    for (const auto& session : sessions)
    {
        Shut(*session);
    }
    if (m_tcpServer != nullptr)
    {
        m_tcpServer->Close();
    }
    if (m_udpServer != nullptr)
    {
        m_udpServer->Close();
    }
}

// Works in any state, since each part is checked before use. It leaves m_sessions alone: taking
// the session out of the list is up to the caller, and must come first.
void MultiPortAcceptor::Shut(MultiPortSession& session)
{
    // Set before any close, so that an EndSession reached from one of the closes below returns at
    // once.
    session.m_state = MultiPortSession::State::kClosed;
    // The heartbeat and the TCP channel hold each other until it is taken off.
    if (session.m_heartbeat != nullptr && session.m_tcp != nullptr)
    {
        session.m_tcp->RemoveListener(session.m_heartbeat);
    }
    session.m_heartbeat.reset();
    // The channel is moved to a local first: during Close the session no longer holds it, while
    // the local keeps it alive until the call is over. The UDP channel and the pairing server are
    // handled the same way.
    if (const std::shared_ptr<MessageChannel> tcp = std::move(session.m_tcp))
    {
        session.m_tcp.reset();
        tcp->Close();
    }
    if (const std::shared_ptr<MessageChannel> udp = std::move(session.m_udp))
    {
        session.m_udp.reset();
        udp->Close();
    }
    // After the UDP connection, whose close still goes out on this socket.
    if (const std::shared_ptr<net::message::ServerMessageChannel> server = std::move(session.m_pairingServer))
    {
        session.m_pairingServer.reset();
        server->Close();
    }
}

std::int64_t MultiPortAcceptor::Now() const { return m_config.m_udpSettings.clock.MonotonicNanoseconds(); }

// Works once per object: Close leaves m_tcpServer set, so a Start after Close returns false as
// well.
bool MultiPortAcceptor::Start()
{
    if (m_tcpServer != nullptr)
    {
        return false;
    }
    const std::weak_ptr<MultiPortAcceptor> self = weak_from_this();
    net::message::ServerMessageChannelConfig tcpConfig;
    tcpConfig.m_host = m_config.m_host;
    tcpConfig.m_port = m_config.m_tcpPort;
    tcpConfig.m_channelConfig = std::make_shared<net::message::MessageChannelConfig>();
    m_tcpServer =
        m_tcpProcessor->CreateServerChannel(tcpConfig, std::make_shared<ServerListener>(self, false));
    // Must exist before the first UdpServerConfig call. The configured UDP port and every pairing
    // port share this one object.
    m_udpChannelConfig = std::make_shared<net::message::MessageChannelConfig>();
    m_udpServer = m_udpProcessor->CreateServerChannel(UdpServerConfig(m_config.m_udpPort),
                                                      std::make_shared<ServerListener>(self, true));
    // An announcement changed before the start applies too.
    SetHeartbeat(m_config.m_heartbeatInterval, m_config.m_heartbeatTimeout);
    return true;
}

// Port 0 asks the system for any free port, as OnTcpConnect does for pairing ports; the real
// number is known once the port listens.
net::message::ServerMessageChannelConfig MultiPortAcceptor::UdpServerConfig(std::int32_t port) const
{
    net::message::ServerMessageChannelConfig config;
    config.m_host = m_config.m_host;
    config.m_port = port;
    config.m_channelConfig = m_udpChannelConfig;
    return config;
}

bool MultiPortAcceptor::IsListening() const
{
    return m_tcpServer != nullptr && m_tcpServer->IsConnected() && m_udpServer != nullptr &&
           m_udpServer->IsConnected();
}

// Reports the port actually bound, which differs from the configured one when that is 0.
std::uint16_t MultiPortAcceptor::GetTcpPort() const
{
    return m_tcpServer != nullptr && m_tcpServer->IsConnected() ? m_tcpServer->GetLocalAddress().GetPort()
                                                                : 0;
}

// The 0 also serves as the sign that UDP is down: OnTcpConnect refuses clients on it.
std::uint16_t MultiPortAcceptor::GetUdpPort() const
{
    return m_udpServer != nullptr && m_udpServer->IsConnected() ? m_udpServer->GetLocalAddress().GetPort()
                                                                : 0;
}

// The values are stored as well as announced, because each pairing port opened later takes them
// from m_config. Before Start there is no server yet and storing is all that happens. Pairing
// ports already open keep the values they were given.
void MultiPortAcceptor::SetHeartbeat(std::uint16_t intervalMs, std::uint32_t timeoutMs)
{
    m_config.m_heartbeatInterval = intervalMs;
    m_config.m_heartbeatTimeout = timeoutMs;
    Announce(m_udpServer, m_config);
}

void MultiPortAcceptor::Process()
{
    // A callback during the pass may drop the last outside owner; this reference keeps the object
    // alive until the pass is done.
    const std::shared_ptr<MultiPortAcceptor> self = shared_from_this();
    m_executor.Poll();
    m_tcpProcessor->Process();
    m_udpProcessor->Process();
    // Last, so that a handshake delivered by the UDP pass above pairs its session before the
    // deadline is checked.
    ExpireUnpaired();
}

void MultiPortAcceptor::Close()
{
    // A copy, because EndSession erases from m_sessions. If a callback ends another session
    // meanwhile, its turn in this loop does nothing.
    const std::vector<std::shared_ptr<MultiPortSession>> sessions = m_sessions;
    for (const auto& session : sessions)
    {
        EndSession(session);
    }
    if (m_tcpServer != nullptr)
    {
        m_tcpServer->Close();
    }
    if (m_udpServer != nullptr)
    {
        m_udpServer->Close();
    }
}

// The channel must not be null: a session living on UDP alone has an empty m_tcp and would match.
std::shared_ptr<MultiPortSession> MultiPortAcceptor::FindByTcp(const MessageChannel* channel) const
{
    for (const auto& session : m_sessions)
    {
        if (session->m_tcp.get() == channel)
        {
            return session;
        }
    }
    return nullptr;
}

// The channel must not be null here either, since each session still waiting for its UDP half has
// an empty m_udp.
std::shared_ptr<MultiPortSession> MultiPortAcceptor::FindByUdp(const MessageChannel* channel) const
{
    for (const auto& session : m_sessions)
    {
        if (session->m_udp.get() == channel)
        {
            return session;
        }
    }
    return nullptr;
}

// The handshake

void MultiPortAcceptor::OnTcpConnect(const std::shared_ptr<MessageChannel>& channel)
{
    // Without UDP the client could never complete its pair, so it is turned away before a session
    // exists. Its close event then finds no session and is ignored.
    if (GetUdpPort() == 0)
    {
        NOLVA_LOG_WARN(AcceptorLogger(), "TCP client refused: the UDP server is not listening");
        channel->Close();
        return;
    }
    const std::string host = channel->GetRemoteAddress().GetHost();
    // Called before the new session joins the list, so it counts the sessions already waiting and
    // can never pick the new one.
    MakeRoomToWait(host);
    // The deadline is absolute, in nanoseconds: a time-out of 5000 ms adds 5,000,000,000 to Now. A
    // negative time-out counts as 0, and the session then expires at the next ExpireUnpaired.
    auto session = std::make_shared<MultiPortSession>(
        m_nextId++, channel,
        Now() + std::clamp<std::int64_t>(m_config.m_pairingTimeout, 0, kMaxPairingTimeoutMs) *
                    kNanosecondsPerMillisecond);
    session->m_host = host;
    session->m_acceptor = weak_from_this();
    // Always appended, which keeps the list oldest first; MakeRoomToWait relies on that order.
    m_sessions.push_back(session);
    // The PortMessage goes once this port listens (OnPairingListen).
    session->m_pairingServer = m_udpProcessor->CreateServerChannel(
        UdpServerConfig(0), std::make_shared<ServerListener>(weak_from_this(), true, session));
    // Set before the client can know the port, so its handshake is answered with these values.
    Announce(session->m_pairingServer, m_config);
}

void MultiPortAcceptor::OnPairingListen(const std::shared_ptr<MultiPortSession>& session)
{
    // The session may have ended, or lost its TCP channel, before its port came up; there is then
    // nobody to send the port to.
    if (session->m_state != MultiPortSession::State::kAwaitingUdp || session->m_tcp == nullptr ||
        session->m_pairingServer == nullptr)
    {
        return;
    }
    // The port was requested as 0, so its number can be read only now.
    session->m_pairingPort = session->m_pairingServer->GetLocalAddress().GetPort();
    const net::socket::Address& remote = session->m_tcp->GetRemoteAddress();
    NOLVA_LOG_DEBUG(AcceptorLogger(), "session " << session->GetId() << " from " << remote.GetHost() << ":"
                                                 << remote.GetPort() << ", UDP port "
                                                 << session->m_pairingPort);
    session->m_tcp->Send(std::make_shared<PortMessage>(session->m_pairingPort));
}

void MultiPortAcceptor::OnPairingListenFailed(const std::shared_ptr<MultiPortSession>& session,
                                              std::int32_t code)
{
    NOLVA_LOG_WARN(AcceptorLogger(),
                   "session " << session->GetId() << " closed: no UDP port to pair on, error " << code);
    EndSession(session);
}

// Ends one session at most. That is enough, as each call is followed by one new waiting session
// and the bounds do not change.
void MultiPortAcceptor::MakeRoomToWait(const std::string& host)
{
    // A bound of 0 counts as 1, so the newest client can always wait.
    const std::size_t maxOfHost = std::max<std::size_t>(m_config.m_maxWaitingSessionsPerHost, 1);
    const std::size_t maxOfAll = std::max<std::size_t>(m_config.m_maxWaitingSessions, 1);
    std::shared_ptr<MultiPortSession> oldestOfHost;
    std::shared_ptr<MultiPortSession> oldestOfAll;
    std::size_t ofHost = 0;
    std::size_t ofAll = 0;
    for (const auto& session : m_sessions)
    {
        if (session->m_state != MultiPortSession::State::kAwaitingUdp)
        {
            continue;
        }
        ++ofAll;
        // The list is oldest first, so the first waiting session met is the oldest and later ones
        // do not replace it.
        oldestOfAll = oldestOfAll != nullptr ? oldestOfAll : session;
        if (session->m_host == host)
        {
            ++ofHost;
            oldestOfHost = oldestOfHost != nullptr ? oldestOfHost : session;
        }
    }
    // The host's own bound is looked at first, so a host at its limit loses its own session and
    // not another's. With bounds of 2 per host and 8 in all, a host with 2 waiting loses the older
    // one; a host with 1 waiting while 8 wait in all causes the oldest of the 8 to end, whoever
    // owns it.
    const std::shared_ptr<MultiPortSession> evicted =
        ofHost >= maxOfHost ? oldestOfHost : (ofAll >= maxOfAll ? oldestOfAll : nullptr);
    if (evicted != nullptr)
    {
        NOLVA_LOG_INFO(AcceptorLogger(),
                       "session " << evicted->GetId() << " from " << evicted->m_host << " closed unpaired: "
                                  << (ofHost >= maxOfHost ? ofHost : ofAll) << " sessions wait to pair"
                                  << (ofHost >= maxOfHost ? " from that address" : ""));
        EndSession(evicted);
    }
}

// TCP carries nothing for the owner's listener: heartbeats are counted and anything else is
// dropped. The answers are sent by the HeartbeatListener that OnUdpConnect adds to the channel.
void MultiPortAcceptor::OnTcpMessage(const std::shared_ptr<MessageChannel>& channel,
                                     const std::shared_ptr<net::object::Object>& message)
{
    if (message == nullptr ||
        !message->IsInstanceOf(
            net::object::MetaClassT<net::heartbeat::message::HeartbeatMessage>::GetInstance()))
    {
        return;
    }
    if (const std::shared_ptr<MultiPortSession> session = FindByTcp(channel.get()))
    {
        ++session->m_heartbeats;
    }
}

void MultiPortAcceptor::OnTcpClose(const std::shared_ptr<MessageChannel>& channel)
{
    // Null when the close comes from Shut, which has already emptied m_tcp, or from a client that
    // was refused.
    const std::shared_ptr<MultiPortSession> session = FindByTcp(channel.get());
    if (session == nullptr)
    {
        return;
    }
    if (session->m_state == MultiPortSession::State::kAwaitingUdp)
    {
        // Its pairing port must not serve anyone else: a UDP half coming later would run with no TCP half.
        NOLVA_LOG_DEBUG(AcceptorLogger(), "session " << session->GetId() << " closed before pairing");
        EndSession(session);
        return;
    }
    // With a heartbeat the client is expected to keep TCP open, so losing it ends the whole
    // session.
    if (session->HasHeartbeat())
    {
        EndSession(session);
        return;
    }
    // Without a heartbeat the client drops TCP once its UDP half connects: the session lives on UDP alone.
    session->m_tcp.reset();
}

void MultiPortAcceptor::OnUdpConnect(const std::shared_ptr<MessageChannel>& channel,
                                     const std::shared_ptr<MultiPortSession>& pairing)
{
    const std::string& host = channel->GetRemoteAddress().GetHost();
    // Only the first handshake on a session's own port, from its client's host, while it waits.
    if (pairing == nullptr || pairing->m_state != MultiPortSession::State::kAwaitingUdp ||
        pairing->m_host != host || pairing->m_tcp == nullptr)
    {
        NOLVA_LOG_WARN(AcceptorLogger(), "UDP peer " << host << ":" << channel->GetRemoteAddress().GetPort()
                                                     << " refused: no TCP session waits for it");
        // The refused channel was never stored in a session, so its close event finds none and the
        // waiting session keeps its place.
        channel->Close();
        return;
    }
    const std::shared_ptr<MultiPortSession> session = pairing;
    // From here FindByUdp finds the session, and the state set next makes a second handshake on
    // the same port fail the check above.
    session->m_udp = channel;
    session->m_state = MultiPortSession::State::kOpen;
    // The values this peer was given in its SYN+ACK decide what the client does with TCP.
    const net::channel::RUDPSocketChannel* peer = RudpPeerOf(channel);
    // Read from the peer and not from m_config, which SetHeartbeat may have changed since this
    // port was opened.
    const std::int64_t interval = peer != nullptr ? peer->GetLayer()->GetHeartbeatInterval() : 0;
    const std::int64_t timeout = peer != nullptr ? peer->GetLayer()->GetHeartbeatTimeout() : 0;
    // Both values must be set; if either is 0 there is no heartbeat, and OnTcpClose lets the
    // session go on without TCP.
    if (interval != 0 && timeout != 0)
    {
        // This side only answers and watches: the client sends the heartbeats.
        session->m_heartbeat = std::make_shared<net::heartbeat::HeartbeatListener>();
        session->m_heartbeat->Init(session->m_tcp, &m_executor, 0, timeout * kNanosecondsPerMillisecond);
        session->m_tcp->AddListener(session->m_heartbeat);
    }
    NOLVA_LOG_DEBUG(AcceptorLogger(), "session " << session->GetId() << " paired with UDP port "
                                                 << channel->GetRemoteAddress().GetPort());
    // Told last, when the session is complete, so the listener may use it or even end it from
    // inside the call.
    if (m_listener != nullptr)
    {
        m_listener->OnSessionOpen(session);
    }
}

void MultiPortAcceptor::OnUdpMessage(const std::shared_ptr<MessageChannel>& channel,
                                     const std::shared_ptr<net::object::Object>& message)
{
    // A message whose session has already ended is dropped; the others go on unchanged, whatever
    // their class.
    const std::shared_ptr<MultiPortSession> session = FindByUdp(channel.get());
    if (session != nullptr && m_listener != nullptr)
    {
        m_listener->OnSessionMessage(session, message);
    }
}

// Losing UDP ends the session with or without a heartbeat, unlike losing TCP.
void MultiPortAcceptor::OnUdpClose(const std::shared_ptr<MessageChannel>& channel)
{
    if (const std::shared_ptr<MultiPortSession> session = FindByUdp(channel.get()))
    {
        EndSession(session);
    }
}

void MultiPortAcceptor::EndSession(std::shared_ptr<MultiPortSession> session)
{
    // Makes a second call harmless, which matters because a close event, a time-out and the owner
    // may each try to end the same session.
    if (session == nullptr || session->m_state == MultiPortSession::State::kClosed)
    {
        return;
    }
    // Must be read before Shut, which overwrites the state.
    const bool wasOpen = session->m_state == MultiPortSession::State::kOpen;
    std::erase(m_sessions, session);
    Shut(*session);
    NOLVA_LOG_DEBUG(AcceptorLogger(), "session " << session->GetId() << " ended");
    // A session that never paired was not announced through OnSessionOpen, so its end is not
    // reported either: each OnSessionClose follows an OnSessionOpen.
    if (wasOpen && m_listener != nullptr)
    {
        m_listener->OnSessionClose(session);
    }
}

void MultiPortAcceptor::ExpireUnpaired()
{
    const std::int64_t now = Now();
    // A copy again, because EndSession changes m_sessions during the walk.
    const std::vector<std::shared_ptr<MultiPortSession>> sessions = m_sessions;
    for (const auto& session : sessions)
    {
        if (session->m_state == MultiPortSession::State::kAwaitingUdp && now >= session->m_pairingDeadline)
        {
            NOLVA_LOG_DEBUG(AcceptorLogger(), "session " << session->GetId() << " never paired, closed");
            EndSession(session);
        }
    }
}

} // namespace nolva::devserver
