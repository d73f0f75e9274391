/*
 * Opens sessions for logins and later lets a connection resume one by proving its password without
 * sending it. A challenge hands out a server nonce; the restore token then names the session and
 * carries that nonce, a client nonce and a digest over both and the password. CheckRestore looks
 * up the session and nonce, spends both nonces and compares digests, and Restore logs the
 * connection in on success. Sessions and nonces live in this object, not in a connection, so a
 * nonce may be issued on one connection and used on another.
 */
#include "devserver/login/SessionService.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/session/error/SessionErrorCode.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "client/core/session/message/SessionChallengeFailedResponse.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "devserver/Answers.h"
#include "devserver/Crypto.h"
#include "devserver/login/SessionToken.h"
#include "net/util/Saturating.h"

#include <algorithm>
#include <limits>

namespace nolva::devserver
{

namespace
{

namespace auth_error = client::core::auth::error;
namespace session_error = client::core::session::error;
namespace session_message = client::core::session::message;

using net::util::kNanosecondsPerMillisecond;
constexpr std::size_t kNonceBytes = 16; // 22 characters, as the client's own nonce
constexpr std::size_t kSessionIdBytes = 16;
constexpr std::size_t kPasswordBytes = 32;
// The command line's limit (about 24 days): nanoseconds of twice that, added to the clock, cannot overflow.
constexpr std::int64_t kMaxNonceLifetimeMs = std::numeric_limits<std::int32_t>::max();

} // namespace

// A negative lifetime becomes 0, and a nonce then expires at the moment it is issued, so restores
// that reach the expiry test fail with NonceExpired.
SessionService::SessionService(net::util::Clock clock, std::int64_t nonceLifetimeMs, bool enabled,
                               std::size_t maxOutstandingNonces, std::size_t maxSessions,
                               std::size_t maxUsedClientNonces)
    : m_clock(std::move(clock)),
      m_nonceLifetimeNs(std::clamp<std::int64_t>(nonceLifetimeMs, 0, kMaxNonceLifetimeMs) *
                        kNanosecondsPerMillisecond),
      m_enabled(enabled), m_sessions(maxSessions), m_maxOutstandingNonces(maxOutstandingNonces),
      m_usedClientNonces(maxUsedClientNonces)
{
}

std::optional<OpenedSession> SessionService::Open(std::shared_ptr<client::core::UID> uid)
{
    std::optional<std::string> id = crypto::RandomText(kSessionIdBytes);
    std::optional<std::string> password = crypto::RandomText(kPasswordBytes);
    // Insert leaves an existing key as it is, so without this test a repeated id would hand the
    // caller a password that was never stored.
    if (!id || !password || m_sessions.Contains(*id))
    {
        return std::nullopt;
    }
    m_sessions.Insert(*id, std::make_pair(*password, uid));
    return OpenedSession{std::move(*id), std::move(*password), std::move(uid)};
}

std::optional<std::string> SessionService::IssueNonce()
{
    // Old nonces go first, to make room before the limit is tested. Used and expired ones still
    // count until they are forgotten.
    ForgetOldNonces();
    if (m_nonces.size() >= m_maxOutstandingNonces)
    {
        return std::nullopt;
    }
    std::optional<std::string> nonce = crypto::RandomText(kNonceBytes);
    // A repeated nonce would leave the map unchanged but enter the order queue twice, and the two
    // have to hold the same keys.
    if (!nonce || m_nonces.contains(*nonce))
    {
        return std::nullopt;
    }
    m_nonces.emplace(*nonce, Nonce{net::util::SaturatingAdd(Now(), m_nonceLifetimeNs), false});
    m_nonceOrder.push_back(*nonce);
    return nonce;
}

void SessionService::ForgetOldNonces()
{
    // Kept one more lifetime after expiry, so that a late restore hears "expired", not "never issued".
    // Oldest first, so each challenge looks only at the nonces it forgets (and one more).
    const std::int64_t now = Now();
    // A nonce stays for two lifetimes from its issue, used or not: with a lifetime of 30 s, one
    // issued at 0 s expires at 30 s, is still kept at exactly 60 s and goes at the first call
    // after that. The loop may stop at the first one kept because those behind it expire no
    // earlier.
    while (!m_nonceOrder.empty())
    {
        const auto oldest = m_nonces.find(m_nonceOrder.front());
        if (oldest != m_nonces.end() &&
            net::util::SaturatingAdd(oldest->second.expires, m_nonceLifetimeNs) >= now)
        {
            break;
        }
        if (oldest != m_nonces.end())
        {
            m_nonces.erase(oldest);
        }
        m_nonceOrder.pop_front();
    }
}

std::shared_ptr<net::object::Object>
SessionService::Challenge(const session_message::SessionChallengeMessage& request)
{
    // With sessions off no nonce is made or stored. With sessions on, a full store and a failed
    // random generator give the client the same code.
    const std::optional<std::string> nonce = m_enabled ? IssueNonce() : std::nullopt;
    if (!nonce)
    {
        return FailureTo<session_message::SessionChallengeFailedResponse>(
            request, m_enabled ? auth_error::NonceGenerationFailed : auth_error::AuthorizationNotEnabled);
    }
    auto response = std::make_shared<session_message::SessionChallengeResponse>();
    response->m_requestId = request.m_requestId;
    response->m_nonce = *nonce;
    return response;
}

std::shared_ptr<net::object::Object>
SessionService::Restore(const session_message::RestoreSessionMessage& request, Connection& connection)
{
    std::shared_ptr<client::core::UID> uid;
    const std::int32_t code =
        m_enabled ? CheckRestore(request.m_sessionToken, uid) : auth_error::AuthorizationNotEnabled;
    // A refused restore returns before the connection is touched, so it keeps the user it had; a
    // failed login, by contrast, logs it out.
    if (code != 0)
    {
        return FailureTo<session_message::RestoreSessionFailedResponse>(request, code);
    }
    connection.SetUid(uid);
    auto response = std::make_shared<session_message::RestoreSessionResponse>();
    response->m_requestId = request.m_requestId;
    response->m_uid = std::move(uid);
    return response;
}

// Returns 0 or the refusal, and writes uid only on success. A malformed token or unknown session
// is refused before the server nonce is looked up, so neither spends it.
std::int32_t SessionService::CheckRestore(const std::string& token, std::shared_ptr<client::core::UID>& uid)
{
    const std::optional<SessionTokenParts> parts = ParseSessionToken(token);
    if (!parts)
    {
        return session_error::InvalidSessionToken;
    }
    const auto* session = m_sessions.Find(std::string(parts->sessionId));
    if (session == nullptr)
    {
        return session_error::SessionNotFound;
    }
    const auto nonce = m_nonces.find(std::string(parts->serverNonce));
    if (nonce == m_nonces.end() || nonce->second.used)
    {
        return auth_error::InvalidNonce;
    }
    // Spent by this attempt whatever its outcome, so that a nonce buys one guess of the digest.
    nonce->second.used = true;
    // The expiry moment itself is already too late: a nonce that expires at 30 s is refused at
    // exactly 30 s.
    if (Now() >= nonce->second.expires)
    {
        return auth_error::NonceExpired;
    }
    // Insert both tests and records the client nonce. It runs before the digest is compared, so a
    // wrong digest uses up the client nonce too, and a retry needs new values for both nonces.
    if (!m_usedClientNonces.Insert(std::string(parts->clientNonce)))
    {
        return auth_error::InvalidNonce;
    }
    const std::optional<std::string> expected =
        ComputeSessionDigest(session->first, parts->serverNonce, parts->clientNonce);
    if (!expected)
    {
        return auth_error::CouldNotCalculateHash;
    }
    // The comparison takes the same time wherever the texts differ, so timing does not show how
    // much of a guessed digest was right.
    if (!crypto::ConstantTimeEquals(*expected, parts->digest))
    {
        return auth_error::InvalidDigest;
    }
    uid = session->second;
    return 0;
}

bool SessionService::RegisterHandlers(HandlerTable& table)
{
    // Each Add has its own statement, so the restore is registered even if the challenge was
    // refused. Both handlers capture this, so the service has to outlive their use.
    const bool challenge =
        table.Add<session_message::SessionChallengeMessage, session_message::SessionChallengeFailedResponse>(
            Access::kOpen, [this](Connection&, const session_message::SessionChallengeMessage& request)
            { return Challenge(request); });
    const bool restore =
        table.Add<session_message::RestoreSessionMessage, session_message::RestoreSessionFailedResponse>(
            Access::kOpen,
            [this](Connection& connection, const session_message::RestoreSessionMessage& request)
            { return Restore(request, connection); });
    return challenge && restore;
}

} // namespace nolva::devserver
