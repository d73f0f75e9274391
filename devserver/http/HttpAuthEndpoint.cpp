/*
 * Runs a libmicrohttpd daemon that trades a posted access token for a session and a nonce. The
 * library calls back through small free functions into OnConnection, OnRequest and OnCompleted,
 * which keep two linked maps: open connections and the requests under way on them. OnRequest
 * collects the body, Decide picks the answer, and Respond sends it or, under a fault, suspends the
 * connection until SendDueAnswers or Stop resumes it. The maps, the deadlines and the daemon are
 * shared without locks, so this works only while the calls stay on one thread.
 */
#include "devserver/http/HttpAuthEndpoint.h"

#include "devserver/DevServerLog.h"
#include "devserver/login/SessionService.h"
#include "net/util/Saturating.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace nolva::devserver
{

namespace
{

// Applied to the method and to the path separately, so a log line can hold up to twice this many
// bytes from the peer.
constexpr std::size_t kMaxLoggedPathBytes = 128;
// A body without a length (chunked) that outgrows the bound can only be refused once it has ended (the
// library takes no answer in the middle of a body); it is read and dropped up to this many bytes in all,
// past which the connection is closed unanswered.
constexpr std::size_t kMaxDroppedBodyBytes = 16 * HttpAuthEndpointConfig::kMaxBodyBytes;

// The library's own messages (bad requests, TLS handshakes) at DEBUG: they are about peers, not secrets,
// but a peer can make many.
void OnLibraryMessage(void*, const char* format, va_list arguments)
{
    // A longer message is cut at 255 characters. Trailing line ends are trimmed below so that the
    // log line does not break.
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
    {
        text[--length] = '\0';
    }
    NOLVA_LOG_DEBUG(DevServerLogger(), "http auth library: " << text);
}

MHD_Result OnRequestCallback(void* self, MHD_Connection* connection, const char* url, const char* method,
                             const char*, const char* uploadData, std::size_t* uploadDataSize,
                             void** requestContext)
{
    // OnRequest returns a plain int so that the header can do without the library's own; the value
    // is MHD_YES or MHD_NO, which the cast turns back.
    return static_cast<MHD_Result>(static_cast<HttpAuthEndpoint*>(self)->OnRequest(
        connection, url, method, uploadData, uploadDataSize, requestContext));
}

void OnCompletedCallback(void* self, MHD_Connection*, void** requestContext, MHD_RequestTerminationCode)
{
    static_cast<HttpAuthEndpoint*>(self)->OnCompleted(requestContext);
}

void OnConnectionCallback(void* self, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
{
    static_cast<HttpAuthEndpoint*>(self)->OnConnection(connection, code == MHD_CONNECTION_NOTIFY_STARTED);
}

// Printable ASCII only, and not too much of it: the path comes from the peer.
std::string Printable(const char* text, std::size_t maxBytes)
{
    std::string shown;
    for (std::size_t i = 0; text != nullptr && text[i] != '\0'; ++i)
    {
        // Tested only once another character is known to exist: a text of exactly maxBytes is
        // shown whole, and one byte more gives maxBytes characters and "...".
        if (i == maxBytes)
        {
            shown += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A space becomes '?' too, so the method and the path stay single words in the log line.
        shown += c > 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    return shown;
}

// How a request's log line starts: "http auth METHOD PATH".
std::string LineOf(const std::string& method, const std::string& path)
{
    return "http auth " + Printable(method.c_str(), kMaxLoggedPathBytes) + " " +
           Printable(path.c_str(), kMaxLoggedPathBytes);
}

// Secrets are overwritten before their memory goes back.
void Forget(std::string& secret)
{
    // The overwrite must come before clear, which sets the size to zero and would leave nothing to
    // cleanse. OPENSSL_cleanse is used because a plain memset on memory about to be freed may be
    // optimized away.
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
    secret.shrink_to_fit();
}

std::string ErrorBody(const char* error) { return nlohmann::json{{"error", error}}.dump(); }

// "address:port" of the peer ("[address]:port" for IPv6), for a log line.
std::string PeerOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    const sockaddr* address = info != nullptr ? info->client_addr : nullptr;
    // Stays "?" when the library gives no address or the family is neither IPv4 nor IPv6; the
    // result then has no port.
    char text[INET6_ADDRSTRLEN] = "?";
    if (address != nullptr && address->sa_family == AF_INET)
    {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    if (address != nullptr && address->sa_family == AF_INET6)
    {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    return text;
}

// The library has no call that closes a connection outside its handler; past the shutdown its next read
// sees the end and closes it, and the peer sees the end at once.
void ShutDown(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info != nullptr)
    {
        ::shutdown(info->connect_fd, SHUT_RDWR);
    }
}

// A deadline of zero or less switches the check off. Otherwise a deadline of 5 ms is reached once
// 5,000,000 ns have passed, that moment included. The multiplication saturates, so a huge deadline
// stays far away instead of wrapping to a negative one.
bool Overdue(std::int64_t now, std::int64_t since, std::int64_t deadlineMs)
{
    return deadlineMs > 0 &&
           now - since >= net::util::SaturatingMultiply(deadlineMs, net::util::kNanosecondsPerMillisecond);
}

// Room for either family; the daemon is given the address through the common sockaddr member.
union Address
{
    sockaddr any;
    sockaddr_in v4;
    sockaddr_in6 v6;
};

// Fills the address of a numeric host; false for anything else.
bool ParseHost(const std::string& host, std::uint16_t port, Address& address, bool& ipv6, bool& loopback)
{
    std::memset(&address, 0, sizeof address);
    if (::inet_pton(AF_INET, host.c_str(), &address.v4.sin_addr) == 1)
    {
        address.v4.sin_family = AF_INET;
        address.v4.sin_port = htons(port);
        ipv6 = false;
        // The whole 127 block counts as loopback: 0x7f000001 shifted right by 24 bits is 127. For
        // IPv6 the macro below accepts the single loopback address.
        loopback = (ntohl(address.v4.sin_addr.s_addr) >> 24) == 127;
        return true;
    }
    if (::inet_pton(AF_INET6, host.c_str(), &address.v6.sin6_addr) == 1)
    {
        address.v6.sin6_family = AF_INET6;
        address.v6.sin6_port = htons(port);
        ipv6 = true;
        loopback = IN6_IS_ADDR_LOOPBACK(&address.v6.sin6_addr);
        return true;
    }
    return false;
}

} // namespace

// One request from the arrival of its head until OnCompleted. "answered" means that an answer was
// queued or is being held, not that the peer has it. "late", "due" and "pending" carry meaning
// only once a fault has held the request.
struct HttpAuthEndpoint::Request
{
    MHD_Connection* connection = nullptr;
    std::string method;
    std::string path;
    std::string body;
    bool tooLarge = false;
    bool answered = false;
    // Counts body bytes whether they were kept or dropped.
    std::size_t received = 0;
    std::int64_t headAt = 0; // monotonic nanoseconds of the server's clock
    // Held by a fault: suspended in the library until resumed (at its due time, or as the endpoint stops).
    bool suspended = false;
    bool late = false;
    std::int64_t due = 0; // monotonic nanoseconds of the server's clock
    Answer pending;
};

// The initializers rely on the members' declaration order: the configuration is moved in first,
// then the table and the https flag are read from it. The flag is stored because Start wipes the
// key, after which the configuration could no longer tell https from http.
HttpAuthEndpoint::HttpAuthEndpoint(HttpAuthEndpointConfig config, SessionService& sessions,
                                   net::util::Clock clock, const FaultPlan* faults)
    : m_config(std::move(config)), m_sessions(sessions), m_clock(std::move(clock)), m_faults(faults),
      m_tokens(m_config.m_accessTokens), m_https(!m_config.m_keyPem.empty())
{
    // The tokens live in the table, as digests, from now on.
    m_config.m_accessTokens.clear();
}

HttpAuthEndpoint::~HttpAuthEndpoint() { Stop(); }

bool HttpAuthEndpoint::Start(const std::string& host)
{
    if (m_started)
    {
        NOLVA_LOG_ERROR(DevServerLogger(), "http auth endpoint already started");
        return false;
    }
    // Set before listening is tried, so a failed Start uses up the one attempt as well; the key it
    // would need again is wiped below.
    m_started = true;
    const bool listening = Listen(host);
    // The library keeps the key it was given, parsed; no copy stays here, listening or not.
    Forget(m_config.m_keyPem);
    return listening;
}

bool HttpAuthEndpoint::Listen(const std::string& host)
{
    // Checked before the cast to 16 bits, which would turn 65536 into 0, a request for whatever
    // port the system picks.
    if (m_config.m_port < 0 || m_config.m_port > std::numeric_limits<std::uint16_t>::max())
    {
        NOLVA_LOG_ERROR(DevServerLogger(), "http auth port " << m_config.m_port << " is not from 0 to 65535");
        return false;
    }
    Address address;
    bool ipv6 = false;
    bool loopback = false;
    if (!ParseHost(host, static_cast<std::uint16_t>(m_config.m_port), address, ipv6, loopback))
    {
        NOLVA_LOG_ERROR(DevServerLogger(), "http auth endpoint needs a numeric address, not " << host);
        return false;
    }
    // True when exactly one of the two is empty. Past this check the key alone settles whether
    // https is served, which is what IsHttps reports.
    if (m_config.m_keyPem.empty() != m_config.m_certificatePem.empty())
    {
        NOLVA_LOG_ERROR(DevServerLogger(), "http auth endpoint needs both a key and a certificate for https");
        return false;
    }
    const bool https = IsHttps();
    if (!https && !loopback)
    {
        NOLVA_LOG_ERROR(DevServerLogger(),
                        "http auth endpoint serves plain http on a loopback address only, not "
                            << host << ": give it a key and a certificate for https");
        return false;
    }
    if (https && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES)
    {
        NOLVA_LOG_ERROR(DevServerLogger(), "http auth endpoint: the HTTP library was built without TLS");
        return false;
    }
    // No threading flag is set, so the library works, and calls back, only while this class is
    // calling it. MHD_suspend_connection, used for held answers, needs the suspend flag given
    // here.
    unsigned int flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    flags |= https ? MHD_USE_TLS : 0;
    flags |= ipv6 ? MHD_USE_IPv6 : 0;
    // The options point into the configuration's strings without copying them, so the key may be
    // wiped only after the daemon has started.
    MHD_OptionItem tls[] = {
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(m_config.m_keyPem.c_str())},
        {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(m_config.m_certificatePem.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    MHD_OptionItem none[] = {{MHD_OPTION_END, 0, nullptr}};
    // The options are variadic, so nothing converts an argument to the type the library reads;
    // hence the explicit casts. The connection limits are capped at the largest unsigned int so
    // that a larger setting does not wrap to a small one. The idle timeout is raised to at least 1
    // second because the library takes 0 as no timeout.
    m_daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &OnRequestCallback, this, MHD_OPTION_SOCK_ADDR, &address.any,
        MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned int>(
            std::min<std::size_t>(m_config.m_maxConnections, std::numeric_limits<unsigned int>::max())),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned int>(std::min<std::size_t>(m_config.m_maxConnectionsPerAddress,
                                                        std::numeric_limits<unsigned int>::max())),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, m_config.m_connectionMemoryBytes, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned int>(std::max<std::uint32_t>(m_config.m_idleTimeoutSeconds, 1)),
        MHD_OPTION_NOTIFY_COMPLETED, &OnCompletedCallback, this, MHD_OPTION_NOTIFY_CONNECTION,
        &OnConnectionCallback, this, MHD_OPTION_EXTERNAL_LOGGER, &OnLibraryMessage, this, MHD_OPTION_ARRAY,
        https ? tls : none, MHD_OPTION_END);
    if (m_daemon == nullptr)
    {
        NOLVA_LOG_ERROR(DevServerLogger(),
                        "http auth endpoint could not listen on " << host << " port " << m_config.m_port);
        return false;
    }
    // Asked of the library because a configured port of 0 lets the system choose one.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info != nullptr ? info->port : 0;
    NOLVA_LOG_INFO(DevServerLogger(), "http auth endpoint on " << GetUrl(host) << " (" << m_tokens.GetCount()
                                                               << " access tokens)");
    return true;
}

// Due answers and overdue connections come before the library's pass, so that the same pass can
// send what was resumed and notice the sockets that were shut. The pass itself can change both
// maps through the callbacks, which is why it is not run inside either loop.
void HttpAuthEndpoint::Process()
{
    if (m_daemon != nullptr)
    {
        SendDueAnswers();
        CloseOverdue();
        MHD_run_wait(m_daemon, 0);
    }
}

// A connection without a request is waiting for a head, also between two requests on a kept-alive
// connection. One with an unanswered request is waiting for its body. Answered requests are left
// alone, and held ones count as answered. Entries are only marked here; OnConnection removes them
// when the library reports the close, so the iteration stays valid.
void HttpAuthEndpoint::CloseOverdue()
{
    const std::int64_t now = m_clock.MonotonicNanoseconds();
    for (auto& [connection, peer] : m_peers)
    {
        // The library may need further passes to notice the shutdown; the mark prevents a second
        // log line and a second shutdown until then.
        if (peer.closing)
        {
            continue;
        }
        // Time runs from the accept or the end of the previous request, and for a body from the
        // arrival of its head. Bytes that trickle in do not extend either deadline.
        if (peer.request == nullptr && Overdue(now, peer.headSince, m_config.m_headDeadlineMs))
        {
            NOLVA_LOG_INFO(DevServerLogger(),
                           "http auth connection from "
                               << PeerOf(connection)
                               << " closed: a request head stayed incomplete for more than "
                               << m_config.m_headDeadlineMs << " ms");
        }
        else if (peer.request != nullptr && !peer.request->answered &&
                 Overdue(now, peer.request->headAt, m_config.m_bodyDeadlineMs))
        {
            NOLVA_LOG_INFO(DevServerLogger(), LineOf(peer.request->method, peer.request->path)
                                                  << " from " << PeerOf(connection)
                                                  << " closed: its body stayed incomplete for more than "
                                                  << m_config.m_bodyDeadlineMs << " ms ("
                                                  << peer.request->received << " bytes received)");
        }
        else
        {
            continue;
        }
        peer.closing = true;
        ShutDown(connection);
    }
}

void HttpAuthEndpoint::OnConnection(MHD_Connection* connection, bool started)
{
    if (started)
    {
        // Assigning a whole new Peer resets the request pointer and the closing mark along with
        // the start time.
        m_peers[connection] = Peer{m_clock.MonotonicNanoseconds()};
    }
    else
    {
        m_peers.erase(connection);
    }
}

// Only requests held by a late fault qualify; those never to be answered have "late" unset and
// stay suspended until Stop. With "due" at 700 and the clock at 700 the answer goes out, at 699 it
// waits for another Process.
void HttpAuthEndpoint::SendDueAnswers()
{
    const std::int64_t now = m_clock.MonotonicNanoseconds();
    for (const auto& [key, request] : m_requests)
    {
        if (request->suspended && request->late && request->due <= now)
        {
            // A suspended connection takes its answer at any moment; the library sends it once resumed.
            request->suspended = false;
            Send(request->connection, *request, request->pending);
            MHD_resume_connection(request->connection);
        }
    }
}

// Does nothing without a running daemon, so it can be called twice, and the destructor can call it
// after an explicit Stop or a failed Start.
void HttpAuthEndpoint::Stop()
{
    if (m_daemon == nullptr)
    {
        return;
    }
    // The library must not stop with a connection suspended: each held one is resumed, reaches the
    // handler once more and is closed there, in this last pass.
    m_stopping = true;
    // The stopping flag is already set: OnRequest reads it to close the resumed requests, and
    // Respond reads it to hold no new ones.
    for (const auto& [key, request] : m_requests)
    {
        if (request->suspended)
        {
            request->suspended = false;
            MHD_resume_connection(request->connection);
        }
    }
    MHD_run(m_daemon);
    // Stopping still calls OnCompleted and OnConnection, which use both maps, so these are cleared
    // only afterwards.
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    m_port = 0;
    // The library ends every request as it stops; anything it did not report is freed here.
    m_requests.clear();
    m_peers.clear();
}

std::string HttpAuthEndpoint::GetUrl(const std::string& host) const
{
    if (m_daemon == nullptr)
    {
        return {};
    }
    // A colon can only come from an IPv6 address here, and brackets keep it apart from the port:
    // "::1" becomes "[::1]". The host is the caller's text and is not compared with the address
    // being listened on.
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(IsHttps() ? "https://" : "http://") + shownHost + ":" + std::to_string(m_port) +
           m_config.m_path;
}

// The descriptor belongs to the daemon and must not be closed by the caller. It signals the
// library's work only: late answers and deadlines depend on the clock, so Process must also be
// called as time passes.
int HttpAuthEndpoint::GetPollHandle() const
{
    if (m_daemon == nullptr)
    {
        return -1;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD);
    return info != nullptr ? info->epoll_fd : -1;
}

// The library calls this several times for one request: first with a null context when the head is
// in, then with each piece of the body, and last with a size of zero. MHD_YES lets it go on;
// MHD_NO closes the connection.
int HttpAuthEndpoint::OnRequest(MHD_Connection* connection, const char* url, const char* method,
                                const char* uploadData, std::size_t* uploadDataSize, void** requestContext)
{
    auto* request = static_cast<Request*>(*requestContext);
    if (request == nullptr)
    {
        // The head has arrived: what it alone decides is answered before any body is read.
        auto made = std::make_unique<Request>();
        request = made.get();
        request->connection = connection;
        request->method = method != nullptr ? method : "";
        request->path = url != nullptr ? url : "";
        request->headAt = m_clock.MonotonicNanoseconds();
        // The map owns the request; the library's context and the peer entry hold bare pointers to
        // it, valid until OnCompleted erases it.
        m_requests.emplace(request, std::move(made));
        *requestContext = request;
        if (const auto peer = m_peers.find(connection); peer != m_peers.end())
        {
            peer->second.request = request;
        }
        const char* length =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        std::uint64_t declared = 0;
        if (length != nullptr)
        {
            const char* end = length + std::strlen(length);
            const auto parsed = std::from_chars(length, end, declared);
            // A length that is not wholly a number, such as "12x", or that overflows 64 bits is
            // treated like one over the bound and gets 413. Exactly kMaxBodyBytes passes. Without
            // the header nothing is known yet, and the size is checked as the body arrives.
            request->tooLarge = parsed.ec != std::errc() || parsed.ptr != end ||
                                declared > HttpAuthEndpointConfig::kMaxBodyBytes;
        }
        // Each of these conditions makes Decide return before it parses the body, which is still
        // empty at this point.
        if (request->path != m_config.m_path || request->method != MHD_HTTP_METHOD_POST || request->tooLarge)
        {
            return Send(connection, *request, Decide(*request));
        }
        return MHD_YES;
    }
    if (*uploadDataSize != 0)
    {
        // The size is saved first because writing zero back tells the library that the whole piece
        // was consumed; a remainder would be offered again.
        const std::size_t size = *uploadDataSize;
        *uploadDataSize = 0;
        request->received += std::min(size, kMaxDroppedBodyBytes);
        // The rest of a body whose request was refused by its head is read and ignored.
        if (request->answered)
        {
            return MHD_YES;
        }
        if (request->received > kMaxDroppedBodyBytes)
        {
            return MHD_NO;
        }
        // With 10 bytes of room left, a piece of 10 is kept and one of 11 marks the request too
        // large. The mark stays, so later pieces are dropped too, and the 413 follows when the
        // body ends.
        if (request->tooLarge || request->body.size() + size > HttpAuthEndpointConfig::kMaxBodyBytes)
        {
            request->tooLarge = true;
            request->body.clear();
            request->body.shrink_to_fit();
            return MHD_YES;
        }
        request->body.append(uploadData, size);
        return MHD_YES;
    }
    if (request->answered)
    {
        // Only a held request comes back here, resumed as the endpoint stops: it is closed unanswered.
        return m_stopping ? MHD_NO : MHD_YES;
    }
    return Respond(connection, *request);
}

int HttpAuthEndpoint::Respond(MHD_Connection* connection, Request& request)
{
    // On success this has already opened the session and issued the nonce. A fault below changes
    // only what the client receives: the session exists even if its answer is never sent.
    Answer answer = Decide(request);
    // The body holds the token; a held request would keep it for as long as its connection lasts.
    Forget(request.body);
    const HttpFault fault = m_faults != nullptr ? m_faults->GetHttpFault() : HttpFault{};
    if (answer.status != MHD_HTTP_OK || fault.kind == HttpFault::Kind::kNone)
    {
        return Send(connection, request, answer);
    }
    // The session body is an object: members go in after its brace.
    const std::string members = answer.body.substr(1);
    switch (fault.kind)
    {
    case HttpFault::Kind::kStatus:
        // Keeps the status to three digits: 42 becomes 100 and 1000 becomes 999. The session body
        // is sent unchanged under it.
        answer.status = static_cast<unsigned>(std::clamp<std::int32_t>(fault.status, 100, 999));
        break;
    // Turns {"nonce":...} into {"expires_in":300,"nonce":...}: still valid JSON, but the first
    // value is a bare number instead of a string.
    case HttpFault::Kind::kUnquotedMemberFirst: answer.body = "{\"expires_in\":300," + members; break;
    // The added value reads say "hi" once decoded. A client that looks for the next quote without
    // handling backslashes would end the string too early.
    case HttpFault::Kind::kEscapedQuote: answer.body = "{\"note\":\"say \\\"hi\\\"\"," + members; break;
    case HttpFault::Kind::kNeverAnswer:
    case HttpFault::Kind::kLate:
    {
        if (m_stopping)
        {
            // Stop's last pass: the library aborts when it stops with a connection held.
            return MHD_NO;
        }
        // Marking it answered keeps CloseOverdue from timing the held request, and "suspended"
        // lets SendDueAnswers and Stop find it.
        request.answered = true;
        request.suspended = true;
        request.late = fault.kind == HttpFault::Kind::kLate;
        request.pending = std::move(answer);
        constexpr std::int64_t kMaxDelayMs = std::numeric_limits<std::int32_t>::max();
        // A negative delay counts as 0, so the answer is due at the next Process. The cap keeps
        // the product within 64 bits: 2,147,483,647 ms is about 2.1e15 ns. The addition to the
        // clock saturates.
        request.due = net::util::SaturatingAdd(m_clock.MonotonicNanoseconds(),
                                               std::clamp<std::int64_t>(fault.delayMs, 0, kMaxDelayMs) *
                                                   net::util::kNanosecondsPerMillisecond);
        if (!request.late)
        {
            NOLVA_LOG_INFO(DevServerLogger(), LineOf(request.method, request.path)
                                                  << ": held unanswered (fault)");
        }
        // Suspending is what allows the handler to return MHD_YES without a queued response; the
        // library leaves the connection alone until it is resumed.
        MHD_suspend_connection(connection);
        return MHD_YES;
    }
    case HttpFault::Kind::kNone: break;
    }
    return Send(connection, request, answer);
}

// A null context means that the request ended before OnRequest made a Request for it. Otherwise
// the peer is updated before the erase, which destroys the request whose connection pointer finds
// it.
void HttpAuthEndpoint::OnCompleted(void** requestContext)
{
    auto* request = static_cast<Request*>(*requestContext);
    if (request != nullptr)
    {
        // The next head on a kept-alive connection is due from now.
        if (const auto peer = m_peers.find(request->connection); peer != m_peers.end())
        {
            peer->second.request = nullptr;
            peer->second.headSince = m_clock.MonotonicNanoseconds();
        }
        m_requests.erase(request);
        *requestContext = nullptr;
    }
}

// Runs once for a request, either on its head alone or after its whole body. That matters because
// the successful path opens a session and issues a nonce; a second call would make another pair.
HttpAuthEndpoint::Answer HttpAuthEndpoint::Decide(const Request& request)
{
    if (request.path != m_config.m_path)
    {
        return {MHD_HTTP_NOT_FOUND, ErrorBody("not found")};
    }
    if (request.method != MHD_HTTP_METHOD_POST)
    {
        return {MHD_HTTP_METHOD_NOT_ALLOWED, ErrorBody("method not allowed")};
    }
    if (request.tooLarge)
    {
        return {MHD_HTTP_CONTENT_TOO_LARGE, ErrorBody("body too large")};
    }
    // With exceptions off, malformed or empty text gives a discarded value instead of a throw. The
    // lookup is made only on an object, and the order of the tests below keeps the end iterator
    // from being dereferenced.
    const nlohmann::json parsed = nlohmann::json::parse(request.body, nullptr, false);
    const auto token = parsed.is_object() ? parsed.find("access_token") : parsed.end();
    if (parsed.is_discarded() || !parsed.is_object() || token == parsed.end() || !token->is_string())
    {
        return {MHD_HTTP_BAD_REQUEST, ErrorBody("expected an object with a string access_token")};
    }
    // Asked before the token is looked up, so with sessions off a known and an unknown token get
    // the same 503.
    if (!m_sessions.IsEnabled())
    {
        return {MHD_HTTP_SERVICE_UNAVAILABLE, ErrorBody("sessions are off")};
    }
    std::shared_ptr<client::core::UID> uid = m_tokens.Find(token->get_ref<const std::string&>());
    if (uid == nullptr)
    {
        return {MHD_HTTP_UNAUTHORIZED, ErrorBody("unknown access token")};
    }
    const std::optional<OpenedSession> session = m_sessions.Open(std::move(uid));
    // No nonce is requested when the session could not be opened.
    const std::optional<std::string> nonce = session ? m_sessions.IssueNonce() : std::nullopt;
    if (!session || !nonce)
    {
        return {MHD_HTTP_SERVICE_UNAVAILABLE, ErrorBody("no session could be made")};
    }
    // The object has members whenever this is reached, so Respond can insert another member and a
    // comma after the opening brace and still have valid JSON.
    return {MHD_HTTP_OK, nlohmann::json{{"nonce", *nonce},
                                        {"session_id", session->id},
                                        {"session_password", session->password}}
                             .dump()};
}

int HttpAuthEndpoint::Send(MHD_Connection* connection, Request& request, const Answer& answer)
{
    // Set before anything can fail, so that a later handler call for this request does not decide
    // it again.
    request.answered = true;
    // The library copies the body, so the answer may be a temporary or may go away with its
    // request.
    MHD_Response* response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr)
    {
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
    if (answer.status == MHD_HTTP_METHOD_NOT_ALLOWED)
    {
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, MHD_HTTP_METHOD_POST);
    }
    const MHD_Result queued = MHD_queue_response(connection, answer.status, response);
    // Queueing takes the library's own reference; this gives up ours, and does so as well when
    // queueing failed.
    MHD_destroy_response(response);
    NOLVA_LOG_INFO(DevServerLogger(), LineOf(request.method, request.path)
                                          << ": " << answer.status
                                          << (queued == MHD_YES ? "" : " (could not be queued)"));
    // MHD_NO, when the response was not queued, makes the library close the connection if this is
    // returned through the handler.
    return queued;
}

} // namespace nolva::devserver
