// The development server: a master listener (TCP) and room listeners (TCP, reliable UDP, multi-port) that
// all answer the same services: login by application id, session challenge and restore, clock sync, and
// the record store for everything else. Built for tests (in-process, ports chosen by the system, a clock
// seam, fault modes) and for the nolva-devserver executable.
//
// Made with Create only. It starts no thread: Process does one pass of every listener, sends the delayed
// answers that are due and closes the connections past their login deadline, on the caller's thread; Run
// loops until a stop flag is set, back to back while a socket has work and waiting on the sockets when idle.
#pragma once

#include "devserver/Connection.h"
#include "devserver/DevServerConfig.h"
#include "devserver/Faults.h"
#include "devserver/HandlerTable.h"
#include "devserver/TimeService.h"
#include "devserver/directory/DirectoryService.h"
#include "devserver/http/HttpAuthEndpoint.h"
#include "devserver/login/AuthService.h"
#include "devserver/login/SessionService.h"
#include "devserver/replica/ReplicaService.h"
#include "devserver/room/RoomService.h"
#include "devserver/store/ModelStore.h"
#include "devserver/transport/MultiPortAcceptor.h"
#include "net/message/MessageChannelProcessor.h"
#include "net/message/ServerMessageChannel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nolva::devserver
{

// Single-threaded: every call, and every callback of its transports, runs on the thread that calls
// Process (Run calls Process). Logs to "nolva.devserver", never a secret.
class DevServer : public std::enable_shared_from_this<DevServer>
{
public:
    static std::shared_ptr<DevServer> Create(DevServerConfig config);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Opens every enabled listener and processes until all of them listen. False when a port is out of
    // range or one could not listen (it logs which, and closes the others), when a request class with a
    // handler has no failure class (logged, nothing opened), or when already started.
    bool Start();
    bool IsListening() const;
    // One pass: the TCP listeners, the reliable-UDP listener, the multi-port listener, the HTTP session
    // endpoint, then the delayed answers that are due, the connections past their queue bound, the frame
    // and the login deadlines.
    void Process();
    // Rounds until stop is set. A round is one Process, then more passes while a socket it serves has
    // something to read: each transport with a ready socket gets one pass per step (the reliable-UDP
    // transport kReliableUdpPassesPerStep: its listener reads one datagram a pass), so none starves another,
    // up to kMaxStepsPerRound steps so that timers and the stop flag are seen. When nothing is ready the
    // round ends waiting up to idle for a socket (1 ms at most for a few rounds after work); the timers of
    // the transports and of this server are looked at that often. The multi-port acceptor's own listeners are
    // not among the sockets waited on (its sessions' are). Returns the rounds run.
    std::int64_t Run(const std::atomic<bool>& stop,
                     std::chrono::milliseconds idle = std::chrono::milliseconds(1));
    static constexpr int kMaxStepsPerRound = 256;
    // Passes of the reliable-UDP transport in one step when its socket is ready.
    static constexpr int kReliableUdpPassesPerStep = 8;
    // After a round with work, this many rounds wait 1 ms at most before the idle wait comes back, for
    // the work a pass leaves queued inside a transport, which no socket shows.
    static constexpr int kSettleRounds = 8;
    // Closes every connection and every listener.
    void Stop();

    // Bound ports; 0 for a disabled listener or before it listens.
    std::uint16_t GetMasterPort() const;
    std::uint16_t GetRoomTcpPort() const;
    std::uint16_t GetRoomReliableUdpPort() const;
    std::uint16_t GetMultiPortTcpPort() const;
    std::uint16_t GetMultiPortUdpPort() const;
    // The port a room client of this protocol (net::message::kProtocol...) connects to: multi-port clients
    // start on the acceptor's TCP port, unknown protocols get the TCP room port.
    std::uint16_t GetRoomPort(std::int32_t protocol) const;
    // The HTTP session endpoint's port and URL; 0 and empty when it is off or not running.
    std::uint16_t GetHttpPort() const { return m_httpAuth.GetHttpPort(); }
    std::string GetHttpAuthUrl() const { return m_httpAuth.GetUrl(m_config.m_host); }
    HttpAuthEndpoint& GetHttpAuth() { return m_httpAuth; }

    const DevServerConfig& GetConfig() const { return m_config; }
    store::ModelStore& GetStore() { return m_store; }
    FaultPlan& GetFaults() { return m_faults; }
    RoomService& GetRooms() { return m_rooms; }
    // The master's directory: each enabled room listener is listed as a node once Start succeeds.
    DirectoryService& GetDirectory() { return m_directory; }
    ReplicaService& GetReplicas() { return m_replicas; }
    // What each message class gets. The login, the session challenge and restore and the clock sync are
    // open; the store's CRUD requests need a login. A service added later registers its own classes here,
    // each request class with its failure class, before Start (which fails while one has none). A request
    // of a class nobody registered is answered with 8 (IncorrectMessageType) once past the login check;
    // before a required login it is denied like any other, so that a stranger learns nothing of what this
    // server serves.
    HandlerTable& GetHandlers() { return m_handlers; }
    void SetClockSkew(std::int64_t skewMs) { m_time.SetSkew(skewMs); }

    // Called with every message that arrives, before anything handles it (tests watch the order). A relay
    // request arrives as its head: the request with every field read but m_messageToRelay, which stays
    // empty (its payload is forwarded as bytes, never decoded).
    using MessageObserver = std::function<void(const Connection& connection,
                                               const std::shared_ptr<net::object::Object>& message)>;
    void SetMessageObserver(MessageObserver observer) { m_observer = std::move(observer); }

    // The answers the hold fault keeps, oldest first: sends up to `count` of them back to back, now, each to
    // its connection (one that closed meanwhile gets nothing), and returns how many went.
    std::size_t ReleaseHeldAnswers(std::size_t count = SIZE_MAX);
    std::size_t GetHeldAnswerCount() const;

    // Closes every client connection; the listeners stay open (for reconnect tests).
    void DropConnections();
    std::size_t GetConnectionCount() const { return m_connections.size(); }
    // Open connections, oldest first.
    std::vector<std::shared_ptr<Connection>> GetConnections() const;

    // For tests that drive a session restore without an HTTP service: a session of the user (a fresh
    // user id when null), and a server nonce as the session challenge hands out.
    std::optional<OpenedSession> OpenSession(std::shared_ptr<client::core::UID> uid = nullptr);
    std::optional<std::string> IssueServerNonce() { return m_sessions.IssueNonce(); }

    // --- From the transports' listeners ---
    std::shared_ptr<Connection> OnChannelOpen(Transport transport,
                                              const std::shared_ptr<net::message::MessageChannel>& channel);
    std::shared_ptr<Connection> OnSessionOpen(const std::shared_ptr<MultiPortSession>& session);
    std::shared_ptr<Connection> FindSession(const MultiPortSession* session) const;
    void OnConnectionMessage(const std::shared_ptr<Connection>& connection,
                             const std::shared_ptr<net::object::Object>& message);
    // A received frame body before it is decoded: true when it was a relay (read by its head, its payload
    // forwarded raw) or a replica create or set request (its property values kept as bytes), and was
    // handled; false leaves it to the channel's decode.
    bool OnConnectionBody(const std::shared_ptr<Connection>& connection, std::span<const char> body);
    bool OnRelayBody(const std::shared_ptr<Connection>& connection, std::span<const char> body);
    bool OnReplicaBody(const std::shared_ptr<Connection>& connection, std::span<const char> body);
    void OnConnectionClosed(const std::shared_ptr<Connection>& connection);
    void OnListenFailed(const char* listener, std::int32_t code);

private:
    struct DelayedAnswer
    {
        std::int64_t due = 0; // monotonic nanoseconds
        std::uint64_t sequence = 0;
        std::weak_ptr<Connection> connection;
        std::shared_ptr<net::object::Object> answer;
        // Kept by the hold fault: never due, sent by ReleaseHeldAnswers.
        bool held = false;
    };

    explicit DevServer(DevServerConfig config);

    void Open(std::shared_ptr<Connection> connection);
    // Lets the connection's channel hand every body to OnConnectionBody first.
    void TakeRawBodies(const std::shared_ptr<Connection>& connection);
    // The answer of the services, or null when nothing answers (a message that is not a request).
    std::shared_ptr<net::object::Object> Handle(Connection& connection,
                                                const std::shared_ptr<net::object::Object>& message,
                                                const std::optional<std::int32_t>& requestId);
    // True when the fault took the request over.
    bool ApplyFault(const std::shared_ptr<Connection>& connection, const net::object::Object& request,
                    std::int32_t requestId, const Fault& fault);
    void Answer(Connection& connection, const net::object::Object& request, std::int32_t requestId,
                const std::shared_ptr<net::object::Object>& answer, const char* note);
    void SendDueAnswers();
    // The delayed answers the predicate picks, in list order, taken off the list before any is sent, as a
    // send may end a connection.
    std::vector<DelayedAnswer> TakeDelayedAnswers(const std::function<bool(const DelayedAnswer&)>& take);
    // Sends a taken answer if its connection is still open; true when it went out.
    static bool SendDelayedAnswer(const DelayedAnswer& delayed);
    // Keeps the answer for ReleaseHeldAnswers; false (keeping nothing) past m_maxHeldAnswers.
    bool HoldAnswer(const std::shared_ptr<Connection>& connection, const net::object::Object& request,
                    std::int32_t requestId, const std::shared_ptr<net::object::Object>& answer);
    // Closes the connections that kept one frame incomplete past the frame deadline.
    void CloseStalledFrames();
    // Closes, dropping what they hold, the connections past the queue bound.
    void CloseOverfullQueues();
    void CloseLateLogins();
    // Which transports have a socket with something to read, waiting up to timeoutMs for one.
    struct Readiness
    {
        bool tcp = false;
        bool reliableUdp = false;
        bool multiPort = false;
        bool http = false;
        bool Any() const { return tcp || reliableUdp || multiPort || http; }
    };
    Readiness WaitReady(int timeoutMs);
    std::int64_t Now() const { return m_config.m_clock.MonotonicNanoseconds(); }

    DevServerConfig m_config;
    SessionService m_sessions;
    AuthService m_auth;
    TimeService m_time;
    store::ModelStore m_store;
    // Before the room service, which tells it of every room change.
    DirectoryService m_directory;
    RoomService m_rooms;
    ReplicaService m_replicas;
    HandlerTable m_handlers;
    // A built-in service's registration was refused (a programming error, logged): Start fails.
    bool m_handlersRefused = false;
    FaultPlan m_faults;
    HttpAuthEndpoint m_httpAuth;
    MessageObserver m_observer;

    std::unique_ptr<net::message::MessageChannelProcessor> m_tcpProcessor;
    std::unique_ptr<net::message::MessageChannelProcessor> m_reliableUdpProcessor;
    std::shared_ptr<net::message::ServerMessageChannel> m_master;
    std::shared_ptr<net::message::ServerMessageChannel> m_roomTcp;
    std::shared_ptr<net::message::ServerMessageChannel> m_roomReliableUdp;
    std::shared_ptr<MultiPortAcceptor> m_multiPort;
    bool m_started = false;
    bool m_listenFailed = false;

    std::map<std::uint64_t, std::shared_ptr<Connection>> m_connections;
    std::map<const MultiPortSession*, std::weak_ptr<Connection>> m_sessionConnections;
    std::uint64_t m_nextConnectionId = 1;
    std::vector<DelayedAnswer> m_delayed;
    std::uint64_t m_nextDelayedSequence = 0;
};

} // namespace nolva::devserver
