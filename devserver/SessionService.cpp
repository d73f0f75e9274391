/*
 * Opens sessions and lets a connection take one up again by challenge and answer. Open stores a
 * random id and password with the uid; Challenge hands out a one-time server nonce; Restore
 * accepts a token whose digest matches one computed from the stored password, that nonce and the
 * client's own nonce. Each attempt that gets as far as the digest therefore needs a fresh
 * challenge first. The methods share the maps of sessions and nonces without a lock, so calls must
 * not overlap.
 */
#include "devserver/SessionService.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/session/error/SessionErrorCode.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "client/core/session/message/SessionChallengeFailedResponse.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "devserver/Crypto.h"
#include "devserver/SessionToken.h"

namespace nolva::devserver
{

namespace
{

namespace auth_error = client::core::auth::error;
namespace session_error = client::core::session::error;
namespace session_message = client::core::session::message;

// The lifetime is given in milliseconds but added to Now(), which counts nanoseconds: 30000 ms
// becomes 30000000000.
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr std::size_t kNonceBytes = 16; // 22 characters, as the client's own nonce
constexpr std::size_t kSessionIdBytes = 16;
constexpr std::size_t kPasswordBytes = 32;

} // namespace

SessionService::SessionService(net::util::Clock clock, std::int64_t nonceLifetimeMs, bool enabled)
    : m_clock(std::move(clock)), m_nonceLifetimeNs(nonceLifetimeMs * kNanosecondsPerMillisecond),
      m_enabled(enabled)
{
}

std::optional<OpenedSession> SessionService::Open(std::shared_ptr<client::core::UID> uid)
{
    std::optional<std::string> id = crypto::RandomText(kSessionIdBytes);
    std::optional<std::string> password = crypto::RandomText(kPasswordBytes);
    // A repeated id is refused, because emplace would keep the old entry and the caller would get
    // a password that does not match it.
    if (!id || !password || m_sessions.contains(*id))
    {
        return std::nullopt;
    }
    // Password and uid are copied here, since the return below moves the originals out.
    m_sessions.emplace(*id, std::make_pair(*password, uid));
    return OpenedSession{std::move(*id), std::move(*password), std::move(uid)};
}

std::optional<std::string> SessionService::IssueNonce()
{
    // The only sweep of old nonces, so the map shrinks just when a new one is asked for.
    ForgetOldNonces();
    std::optional<std::string> nonce = crypto::RandomText(kNonceBytes);
    if (!nonce || m_nonces.contains(*nonce))
    {
        return std::nullopt;
    }
    m_nonces.emplace(*nonce, Nonce{Now() + m_nonceLifetimeNs, false});
    return nonce;
}

void SessionService::ForgetOldNonces()
{
    // Kept one more lifetime after expiry, so that a late restore hears "expired", not "never issued".
    const std::int64_t now = Now();
    // With a lifetime of 30 s, a nonce issued at 0 s expires at 30 s and is dropped by the first
    // sweep after 60 s.
    std::erase_if(m_nonces,
                  [&](const auto& entry) { return entry.second.expires + m_nonceLifetimeNs < now; });
}

std::shared_ptr<net::object::Object>
SessionService::Challenge(const session_message::SessionChallengeMessage& request)
{
    // When sessions are off no nonce is made, and the failure code below tells that case from a
    // failed draw.
    const std::optional<std::string> nonce = m_enabled ? IssueNonce() : std::nullopt;
    if (!nonce)
    {
        auto failure = std::make_shared<session_message::SessionChallengeFailedResponse>();
        failure->m_requestId = request.m_requestId;
        failure->m_errorCode =
            m_enabled ? auth_error::NonceGenerationFailed : auth_error::AuthorizationNotEnabled;
        return failure;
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
    if (code != 0)
    {
        auto failure = std::make_shared<session_message::RestoreSessionFailedResponse>();
        failure->m_requestId = request.m_requestId;
        failure->m_errorCode = code;
        return failure;
    }
    // Must come before the response takes uid by move. The session stays in the map, so it can be
    // restored again with new nonces.
    connection.SetUid(uid);
    auto response = std::make_shared<session_message::RestoreSessionResponse>();
    response->m_requestId = request.m_requestId;
    response->m_uid = std::move(uid);
    return response;
}

// Returns 0 and sets uid only when every check passes; otherwise uid is untouched. A malformed
// token or unknown session returns before the server nonce is looked up, and so does not spend it.
std::int32_t SessionService::CheckRestore(const std::string& token, std::shared_ptr<client::core::UID>& uid)
{
    const std::optional<SessionTokenParts> parts = ParseSessionToken(token);
    if (!parts)
    {
        return session_error::InvalidSessionToken;
    }
    const auto session = m_sessions.find(std::string(parts->sessionId));
    if (session == m_sessions.end())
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
    if (Now() >= nonce->second.expires)
    {
        return auth_error::NonceExpired;
    }
    // Recorded before the digest is checked, so a client nonce from a failed attempt is refused
    // later even with a new server nonce.
    if (!m_usedClientNonces.emplace(parts->clientNonce).second)
    {
        return auth_error::InvalidNonce;
    }
    const std::optional<std::string> expected =
        ComputeSessionDigest(session->second.first, parts->serverNonce, parts->clientNonce);
    if (!expected)
    {
        return auth_error::CouldNotCalculateHash;
    }
    // A plain == may stop at the first differing byte, and its timing would tell how much of a
    // guess was right.
    if (!crypto::ConstantTimeEquals(*expected, parts->digest))
    {
        return auth_error::InvalidDigest;
    }
    uid = session->second.second;
    return 0;
}

} // namespace nolva::devserver
