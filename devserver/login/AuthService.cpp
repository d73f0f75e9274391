/*
 * Decides whether a LoginMessage proves knowledge of a configured application id, and if so gives
 * the connection a new random user id. Login first logs the connection out, then lets Check judge
 * the credentials without changing anything, then makes the user id and, with sessions on, a
 * session. The client id is recorded as used and the connection logged in after the last step that
 * can fail. The set of used client ids is shared by all connections, so a login replayed on
 * another connection is refused as well.
 */
#include "devserver/login/AuthService.h"

#include "client/core/UserUID.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/LoginResponse.h"
#include "client/core/auth/message/RegisterFailedResponse.h"
#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/auth/message/SessionLoginResponse.h"
#include "client/core/error/StandardErrorCode.h"
#include "devserver/Answers.h"
#include "devserver/Crypto.h"

#include <openssl/crypto.h>

namespace nolva::devserver
{

namespace
{

namespace auth_error = client::core::auth::error;
using client::core::auth::ApplicationIdCredentials;
using namespace client::core::auth::message;

constexpr std::size_t kUserIdBytes = 16;

} // namespace

AuthService::AuthService(std::vector<std::string> applicationIds, SessionService& sessions,
                         std::size_t maxRememberedClientIds)
    : m_applicationIds(std::move(applicationIds)), m_sessions(sessions),
      m_usedClientIds(maxRememberedClientIds)
{
}

std::shared_ptr<client::core::UID> AuthService::NewUserUid()
{
    std::optional<std::vector<std::uint8_t>> bytes = crypto::RandomBytes(kUserIdBytes);
    return bytes ? std::make_shared<client::core::UserUID>(std::move(*bytes)) : nullptr;
}

// The tests run from cheap to costly, and the first that fails gives the code. Nothing is recorded
// here: Login stores the client id once the whole login has succeeded.
std::int32_t AuthService::Check(const LoginMessage& request, bool& nodeAdmin) const
{
    nodeAdmin = false;
    // The cast also gives null when the message carries no credentials at all, so that case gets
    // the same refusal as a wrong type.
    const auto* credentials = dynamic_cast<const ApplicationIdCredentials*>(request.m_credentials.get());
    if (credentials == nullptr)
    {
        return auth_error::InvalidCredentialsType;
    }
    if (m_applicationIds.empty() && m_nodeAdminApplicationId.empty())
    {
        return auth_error::ApplicationIdRequired;
    }
    if (credentials->m_version != ApplicationIdCredentials::kVersion)
    {
        return auth_error::UnsupportedLibraryVersion;
    }
    // The comparison below reads a full digest's length from the token, so the sizes have to be
    // checked before it.
    if (credentials->m_clientId.size() != ApplicationIdCredentials::kClientIdSize ||
        credentials->m_token.size() != ApplicationIdCredentials::kTokenSize)
    {
        return auth_error::InvalidCredentialsValue;
    }
    // Every configured id is tried and the results are folded without branching, so the time taken says
    // nothing about which id (if any) matched.
    int matched = 0;
    int matchedAdmin = 0;
    std::uint8_t digest[ApplicationIdCredentials::kTokenSize];
    // The administrator's id, when set, is tried as one more after the ordinary ones: with two
    // ordinary ids the count is 3 and index 2 is the administrator's.
    const std::size_t count = m_applicationIds.size() + (m_nodeAdminApplicationId.empty() ? 0 : 1);
    for (std::size_t i = 0; i < count; ++i)
    {
        const bool admin = i == m_applicationIds.size();
        const std::string& applicationId = admin ? m_nodeAdminApplicationId : m_applicationIds[i];
        if (!ApplicationIdCredentials::ComputeToken(applicationId, credentials->m_clientId, digest))
        {
            return auth_error::CouldNotCalculateHash;
        }
        const int equal =
            static_cast<int>(CRYPTO_memcmp(digest, credentials->m_token.data(), sizeof digest) == 0);
        matched |= equal;
        matchedAdmin |= equal & static_cast<int>(admin);
    }
    OPENSSL_cleanse(digest, sizeof digest);
    // This may be true even when the replay test below refuses the login, so a caller may use it
    // only with a result of 0. An id configured both as ordinary and as administrator's counts as
    // administrator.
    nodeAdmin = matchedAdmin != 0;
    if (matched == 0)
    {
        return auth_error::InvalidApplicationIdToken;
    }
    // Tested after the token, so a peer that proves no application id is not told whether a client
    // id has been used.
    if (m_usedClientIds.Contains(credentials->m_clientId))
    {
        return auth_error::InvalidNonce;
    }
    return 0;
}

bool AuthService::RegisterHandlers(HandlerTable& table)
{
    // This server makes no accounts: a RegisterMessage is refused for want of a handler, in its own class.
    const bool registration = table.AddFailureClass<RegisterMessage, RegisterFailedResponse>();
    // The handler captures this, so the service has to outlive any use of the table. The failure
    // class above is registered in its own statement, so it is attempted even if this Add is
    // refused.
    return table.Add<LoginMessage, LoginFailedResponse>(
               Access::kOpen, [this](Connection& connection, const LoginMessage& request)
               { return Login(request, connection); }) &&
           registration;
}

std::shared_ptr<net::object::Object> AuthService::Login(const LoginMessage& request, Connection& connection)
{
    // As on the client: a login that fails, for whatever reason, leaves the connection logged out.
    connection.SetUid(nullptr);
    bool nodeAdmin = false;
    const std::int32_t code = Check(request, nodeAdmin);
    if (code != 0)
    {
        return FailureTo<LoginFailedResponse>(request, code);
    }
    std::shared_ptr<client::core::UID> uid = NewUserUid();
    if (uid == nullptr)
    {
        return FailureTo<LoginFailedResponse>(request, client::core::error::InternalError);
    }
    std::shared_ptr<LoginResponse> response;
    if (m_sessions.IsEnabled())
    {
        std::optional<OpenedSession> session = m_sessions.Open(uid);
        if (!session)
        {
            return FailureTo<LoginFailedResponse>(request, client::core::error::InternalError);
        }
        auto sessionResponse = std::make_shared<SessionLoginResponse>();
        sessionResponse->m_sessionId = std::move(session->id);
        sessionResponse->m_sessionPassword = std::move(session->password);
        response = std::move(sessionResponse);
    }
    else
    {
        response = std::make_shared<LoginResponse>();
    }
    // A failure above leaves the client id unspent, so the client may send the same credentials
    // again. The static cast holds because Check returns 0 only after its dynamic_cast to this
    // type succeeded.
    m_usedClientIds.Insert(static_cast<const ApplicationIdCredentials&>(*request.m_credentials).m_clientId);
    connection.SetUid(uid);
    // Written when false too, so that an ordinary login does not keep the flag of an earlier
    // administrator login on the same connection.
    connection.SetNodeAdmin(nodeAdmin);
    response->m_requestId = request.m_requestId;
    response->m_uid = std::move(uid);
    return response;
}

} // namespace nolva::devserver
