// The step after an HTTP session login: it turns the session the HTTP endpoint opened (id, password, the
// server's nonce) into a login on the room server, proving knowledge of the password without sending it.
#pragma once

#include "client/core/RequestClient.h"
#include "client/core/auth/AuthClient.h"
#include "client/core/session/SessionClient.h"
#include "client/core/session/message/RestoreSessionResponse.h"

#include <memory>
#include <string>

namespace nolva::client::ingame::auth
{

// The three texts of the HTTP reply, used as bytes. Secrets: never logged.
struct SessionRestoreInfo
{
    std::string m_sessionId;
    std::string m_sessionPassword;
    std::string m_nonce;
};

// Held by shared pointers; keeps no state, so one handler serves any number of restores at once. Game
// thread only.
class SessionRestoreHandler
{
public:
    using SuccessCallback =
        core::RequestClient::TypedCallback<core::session::message::RestoreSessionResponse>;
    using FailureCallback = core::request::FailureCallback;

    virtual ~SessionRestoreHandler() = default;

    // Sends one restore through the session client (which must not be empty); a success records the
    // answer's uid in the auth client (held weakly: a released one records nothing) and then calls
    // onSuccess. At most one callback runs; either may be empty.
    virtual void Restore(SessionRestoreInfo info, std::shared_ptr<core::session::SessionClient> sessionClient,
                         std::shared_ptr<core::auth::AuthClient> authClient, SuccessCallback onSuccess,
                         FailureCallback onFailure) = 0;
    // 22 base64url characters of 16 random bytes; empty when the random source fails.
    virtual std::string GenerateNonce() = 0;
    // base64url of HMAC-SHA-256(key = client nonce text, HMAC-SHA-256(key = server nonce, password)),
    // 43 characters; empty when an HMAC cannot be computed.
    virtual std::string ComputeSessionToken(const std::string& sessionPassword,
                                            const std::string& serverNonce,
                                            const std::string& clientNonce) = 0;
};

class AbstractSessionRestoreHandler : public SessionRestoreHandler
{
};

} // namespace nolva::client::ingame::auth
