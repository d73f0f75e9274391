// The development server's HTTP session endpoint: a POST of {"access_token": "..."} answers with a fresh
// session and server nonce ({"nonce","session_id","session_password"}) that a client restores on a room
// connection. Served by libmicrohttpd on the server's own thread: no thread of its own, one pass per
// Process.
#pragma once

#include "devserver/Faults.h"
#include "devserver/http/AccessTokenTable.h"
#include "devserver/http/HttpAuthEndpointConfig.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct MHD_Daemon;
struct MHD_Connection;

namespace nolva::devserver
{

class SessionService;

// Answers, in this order of checks:
//   404 a path other than the configured one (any method);
//   405 a method other than POST (with "Allow: POST");
//   413 a body over HttpAuthEndpointConfig::kMaxBodyBytes (by its Content-Length or as it arrives);
//   400 a body that is not a JSON object with a string member "access_token";
//   503 sessions are off;
//   401 a token that is not configured (compared in constant time, AccessTokenTable);
//   503 no session or nonce could be made (no random bytes, or too many nonces outstanding);
//   200 {"nonce": ..., "session_id": ..., "session_password": ...} from SessionService::Open (for the
//       token's user) and SessionService::IssueNonce; the restore with them logs the room connection in.
// The fault plan's HttpFault, when one is set, changes or holds each 200 (never a refusal).
// Every answer is JSON with Content-Type application/json. One INFO line per answered request on
// "nolva.devserver": method, path (unprintable bytes as '?', cut at 128), status; never a body, a token
// or a session secret. The HTTP library answers some malformed requests itself (a head over the memory
// bound), without a line, and closes a connection past the per-address cap as it accepts it.
// A connection whose request head, or a request whose body, is not complete by its deadline
// (HttpAuthEndpointConfig::m_headDeadlineMs, m_bodyDeadlineMs, on the server's clock) is closed
// unanswered, with one INFO line naming the peer's address and the deadline; held requests (faults) are
// not timed.
//
// Single-threaded: every call on the thread that runs the development server; the library's callbacks
// run inside Process.
class HttpAuthEndpoint
{
public:
    // sessions, and faults when given, outlive the endpoint; the clock is the server's (it times late
    // answers).
    HttpAuthEndpoint(HttpAuthEndpointConfig config, SessionService& sessions, net::util::Clock clock,
                     const FaultPlan* faults = nullptr);
    ~HttpAuthEndpoint();
    HttpAuthEndpoint(const HttpAuthEndpoint&) = delete;
    HttpAuthEndpoint& operator=(const HttpAuthEndpoint&) = delete;

    // Listens on host (a numeric IPv4 or IPv6 address) at the configured port. False, with an ERROR line,
    // when already started, the port is out of range, plain http is asked for on a host that is not
    // loopback, only one of key and certificate is given, the library has no TLS, or it cannot listen.
    bool Start(const std::string& host);
    // One non-blocking pass of the library: sends the late answers that are due, closes the connections
    // past their head or body deadline, then accepts, reads, answers, closes idle connections.
    void Process();
    // Closes every connection (held ones too) and the listener. Start may not be called again.
    void Stop();

    bool IsRunning() const { return m_daemon != nullptr; }
    // Whether it serves (or would serve) https: a key was configured.
    bool IsHttps() const { return m_https; }
    // The bound port; 0 when not running.
    std::uint16_t GetHttpPort() const { return m_port; }
    // "http://host:port/path" (or https; an IPv6 host in brackets); empty when not running.
    std::string GetUrl(const std::string& host) const;
    // A descriptor that becomes readable when the library has work (its epoll set); -1 when not running.
    int GetPollHandle() const;
    const AccessTokenTable& GetTokens() const { return m_tokens; }

    // --- From the library's callbacks ---
    struct Request;
    int OnRequest(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
                  std::size_t* uploadDataSize, void** requestContext);
    void OnCompleted(void** requestContext);
    void OnConnection(MHD_Connection* connection, bool started);

private:
    struct Answer
    {
        unsigned status = 0;
        std::string body;
    };

    // Start past its once-only check.
    bool Listen(const std::string& host);
    Answer Decide(const Request& request);
    // Decides, applies the HTTP fault, and sends or holds the answer.
    int Respond(MHD_Connection* connection, Request& request);
    int Send(MHD_Connection* connection, Request& request, const Answer& answer);
    // Answers held by a kLate fault whose time has come.
    void SendDueAnswers();
    // Shuts the socket of each connection past its head or body deadline; the library's next read sees
    // the end and closes it.
    void CloseOverdue();

    HttpAuthEndpointConfig m_config;
    SessionService& m_sessions;
    net::util::Clock m_clock;
    const FaultPlan* m_faults;
    AccessTokenTable m_tokens;
    const bool m_https;
    MHD_Daemon* m_daemon = nullptr;
    std::uint16_t m_port = 0;
    bool m_started = false;
    bool m_stopping = false;
    // The requests under way, owned here so that Stop can end them all.
    std::map<Request*, std::unique_ptr<Request>> m_requests;
    struct Peer
    {
        // Monotonic nanoseconds of the server's clock: when the head now awaited began to be due (the
        // accept, or the end of the previous request).
        std::int64_t headSince = 0;
        // The request whose head has arrived, until it ends.
        Request* request = nullptr;
        // Shut at a deadline, not yet closed by the library.
        bool closing = false;
    };
    // Every open connection, from its accept to its close, for its deadlines.
    std::map<MHD_Connection*, Peer> m_peers;
};

} // namespace nolva::devserver
