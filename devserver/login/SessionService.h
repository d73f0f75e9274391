// The development server's sessions: the session a login opens (id -> password and user), the single-use
// server nonces of the session challenge, and the session restore that proves the password with them.
#pragma once

#include "client/core/UID.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "devserver/Connection.h"
#include "devserver/HandlerTable.h"
#include "devserver/login/RecentMap.h"
#include "net/object/Object.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nolva::devserver
{

struct OpenedSession
{
    std::string id;
    std::string password;
    std::shared_ptr<client::core::UID> uid;
};

// Single-threaded, on the server's thread. Never logs: everything it holds is secret.
class SessionService
{
public:
    // maxOutstandingNonces: nonces kept at once (issued and not yet forgotten); past it a challenge fails
    // with 1013, so that unauthenticated challenges cannot grow the server without bound.
    // maxSessions: sessions kept (one per login with sessions on), oldest forgotten first (its restore then
    // fails with 2001); maxUsedClientNonces: client nonces of restores kept to refuse their reuse (1011),
    // oldest forgotten first (a forgotten one is still refused through its spent server nonce). Counts,
    // taken as at least 1, so that logins and restores cannot grow the server without bound: at most about
    // 250 and 100 bytes each, some 35 MiB at the defaults.
    SessionService(net::util::Clock clock, std::int64_t nonceLifetimeMs, bool enabled,
                   std::size_t maxOutstandingNonces = kDefaultMaxOutstandingNonces,
                   std::size_t maxSessions = kDefaultMaxSessions,
                   std::size_t maxUsedClientNonces = kDefaultMaxUsedClientNonces);

    static constexpr std::size_t kDefaultMaxOutstandingNonces = 100'000;
    static constexpr std::size_t kDefaultMaxSessions = 100'000;
    static constexpr std::size_t kDefaultMaxUsedClientNonces = 100'000;

    bool IsEnabled() const { return m_enabled; }

    // A new session of the user; nothing when the random generator fails.
    std::optional<OpenedSession> Open(std::shared_ptr<client::core::UID> uid);
    // A fresh server nonce (22 base64url characters), usable once within the nonce lifetime.
    std::optional<std::string> IssueNonce();

    // SessionChallengeResponse with a fresh nonce, or SessionChallengeFailedResponse (1013, or 1016 when
    // sessions are off). Request id copied.
    std::shared_ptr<net::object::Object>
    Challenge(const client::core::session::message::SessionChallengeMessage& request);
    // RestoreSessionResponse (and the connection logged in as the session's user), or
    // RestoreSessionFailedResponse: 2000 malformed token, 2001 unknown session, 1011 server nonce never
    // issued or used, 1012 expired, 1011 client nonce used before, 1010 wrong digest, 1016 sessions off.
    std::shared_ptr<net::object::Object>
    Restore(const client::core::session::message::RestoreSessionMessage& request, Connection& connection);

    // The challenge and the restore, open to every connection (they are how one logs in). False when the
    // table refused one.
    [[nodiscard]] bool RegisterHandlers(HandlerTable& table);

private:
    struct Nonce
    {
        std::int64_t expires = 0; // monotonic nanoseconds
        bool used = false;
    };

    std::int32_t CheckRestore(const std::string& token, std::shared_ptr<client::core::UID>& uid);
    std::int64_t Now() const { return m_clock.MonotonicNanoseconds(); }
    void ForgetOldNonces();

    net::util::Clock m_clock;
    std::int64_t m_nonceLifetimeNs;
    bool m_enabled;
    // Session id to password and user.
    RecentMap<std::string, std::pair<std::string, std::shared_ptr<client::core::UID>>> m_sessions;
    std::size_t m_maxOutstandingNonces;
    std::map<std::string, Nonce> m_nonces;
    // The keys of m_nonces in issue order, which is expiry order: the lifetime is the same for all.
    std::deque<std::string> m_nonceOrder;
    RecentMap<std::string> m_usedClientNonces;
};

} // namespace nolva::devserver
