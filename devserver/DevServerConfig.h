// Every setting of the development server, with its default and unit: where each listener listens, who
// may log in, the session service, and the clock the services read (tests drive it instead of sleeping).
#pragma once

#include "devserver/directory/DirectoryServiceConfig.h"
#include "devserver/http/HttpAuthEndpointConfig.h"
#include "devserver/login/AuthService.h"
#include "devserver/login/SessionService.h"
#include "devserver/replica/ReplicaServiceConfig.h"
#include "devserver/room/RoomServiceConfig.h"
#include "devserver/transport/MultiPortAcceptorConfig.h"
#include "net/channel/RUDPSettings.h"
#include "net/util/Clock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nolva::devserver
{

// One listener of a single transport. Port 0: chosen by the system (read it back from the server).
struct ListenerConfig
{
    bool m_enabled = true;
    std::int32_t m_port = 0;
};

struct DevServerConfig
{
    static constexpr std::int64_t kDefaultFrameDeadlineMs = 10000;
    static constexpr std::size_t kDefaultMaxQueuedSendBytes = 4 * 1024 * 1024;

    // Address every listener binds.
    std::string m_host = "127.0.0.1";
    // The master server (TCP).
    ListenerConfig m_master;
    // The room listeners.
    ListenerConfig m_roomTcp;
    ListenerConfig m_roomReliableUdp;
    // Of the reliable-UDP room listener: the transport's clock and timing.
    net::channel::RUDPSettings m_reliableUdpSettings;
    // The multi-port room listener (TCP handshake + reliable UDP); its m_host is replaced by m_host.
    bool m_multiPortEnabled = true;
    MultiPortAcceptorConfig m_multiPort;

    // Secrets: the application ids a login may prove. Empty: every application-id login fails (1008).
    std::vector<std::string> m_applicationIds;
    // Secret: the application id whose login may change the master's node records; empty: none may.
    std::string m_nodeAdminApplicationId;
    // Client ids of successful logins kept to refuse a replayed login (1011), oldest forgotten first; a
    // count, taken as at least 1. Logins need no more than the application id, so this bounds them.
    std::size_t m_maxRememberedClientIds = AuthService::kDefaultMaxRememberedClientIds;
    // A login opens a session (SessionLoginResponse) and the session challenge and restore are served.
    bool m_sessionsEnabled = false;
    // Milliseconds a server nonce of a session challenge stays usable (taken as 0 to 2^31-1).
    std::int64_t m_nonceLifetimeMs = 30000;
    // Server nonces held at once (each is kept until one lifetime after it expires); a challenge beyond
    // that fails with 1013 until old ones are forgotten. Challenges need no login, so this bounds them.
    std::size_t m_maxOutstandingNonces = SessionService::kDefaultMaxOutstandingNonces;
    // Sessions kept, and client nonces of restores kept against their reuse, each oldest forgotten first;
    // counts, taken as at least 1. Logins and restores need no more than the application id, so these
    // bound them.
    std::size_t m_maxSessions = SessionService::kDefaultMaxSessions;
    std::size_t m_maxUsedClientNonces = SessionService::kDefaultMaxUsedClientNonces;
    // Milliseconds a connection may hold one incomplete frame (a header or body still arriving) before it
    // is closed, so that a peer cannot keep a connection and its buffers by sending a frame slowly or not at
    // all; 0 or less: no deadline.
    std::int64_t m_frameDeadlineMs = kDefaultFrameDeadlineMs;
    // Bytes the transport may hold for one connection, on every listener alike: over TCP what is written
    // and not yet taken by the system, over reliable UDP what is sent and not yet acknowledged (each packet
    // as its 1280-byte buffer), on a multi-port session both halves together. Default 4 MiB. A send that
    // leaves more queued, when something was queued before it, ends the connection; so does a multi-port
    // TCP half past it at the end of a pass. Such a connection sends nothing more and is closed at the end
    // of the pass with an INFO line naming it and the bytes held, which are dropped; a member that falls
    // that far behind is gone anyway, and the others lose nothing. One message of any size still goes into
    // an empty queue. Per connection at most this plus one frame (the body limit, 16 MiB by default); per
    // server that times the open connections. 0: no bound.
    std::size_t m_maxQueuedSendBytes = kDefaultMaxQueuedSendBytes;
    // Every request but the login, the session challenge and restore and the clock sync needs a login.
    bool m_requireLogin = true;
    // Milliseconds a connection may stay open without being logged in, counted on m_clock from its open;
    // past it the connection is closed with an INFO line, so that a peer that sends nothing (or only the
    // first bytes of a frame) is not held for ever. Binds only where a login is required; 0 or below: no
    // deadline.
    std::int64_t m_loginDeadlineMs = 10'000;

    // The room service's bounds (rooms, capacity, property entries).
    RoomServiceConfig m_rooms;
    // The master's directory of nodes (the room listeners) and node rooms.
    DirectoryServiceConfig m_directory;
    // The replica service's bounds (replicas, property entries and bytes).
    ReplicaServiceConfig m_replicas;
    // The HTTP session endpoint (off by default), on m_host; while it runs, the own nodes carry its URL as
    // "authUrl" unless m_directory names one.
    HttpAuthEndpointConfig m_httpAuth;

    // Read by the services: nonce expiry, delayed answers (monotonic) and sync-time answers (system).
    // The transports keep their own clocks (m_reliableUdpSettings, m_multiPort.m_udpSettings).
    net::util::Clock m_clock;
    // Added to the server clock in sync-time answers (milliseconds). nolva-devserver: --clock-skew-ms.
    std::int64_t m_clockSkewMs = 0;
    // Answers the hold fault (Fault::Hold) keeps at once, late answers counted in (a count); past it an
    // answer to hold goes at once, with an INFO line, so that requests under the fault cannot pile up.
    std::size_t m_maxHeldAnswers = kDefaultMaxHeldAnswers;
    static constexpr std::size_t kDefaultMaxHeldAnswers = 1024;
};

} // namespace nolva::devserver
