// Login by application id: one LoginMessage whose ApplicationIdCredentials prove knowledge of the id
// without carrying it (a fresh random client id and the SHA-512 of the id followed by that client id).
#pragma once

#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/ingame/auth/AuthContext.h"

#include <functional>
#include <string>
#include <utility>

namespace nolva::client::ingame::auth
{

// Holds nothing but the application id, which never changes, never travels and is never logged. Every
// Authenticate draws a new client id. Reports every failure with category 1 (client):
// - an empty connection, or credentials that cannot be made (the random source or the digest failed, so
//   no credentials or no whole token): 1001 (AuthErrorCode::CouldNotCalculateHash) before Authenticate
//   returns, and nothing is sent;
// - the server's failure code (such as 1007 InvalidApplicationIdToken) or a failure the request layer
//   makes (11 before the connection has a channel, 9 never, as no time-out is set).
class ApplicationIdAuthContext final : public AuthContext
{
public:
    // Makes the credentials of one login from the application id; null when they cannot be made.
    using CredentialsMaker = std::function<std::shared_ptr<core::auth::ApplicationIdCredentials>(
        const std::string& applicationId)>;

    explicit ApplicationIdAuthContext(std::string applicationId);
    // A seam for tests (a fixed client id, a failing digest); empty: a fresh random client id per login.
    ApplicationIdAuthContext(std::string applicationId, CredentialsMaker makeCredentials);

    void Authenticate(const std::shared_ptr<network::ServerConnection>& connection, SuccessCallback onSuccess,
                      FailureCallback onFailure) override;
    // True for a LoginMessage or a class derived from it; false for null. The connection is not consulted.
    bool IsAuthenticationMessage(const std::shared_ptr<network::ServerConnection>& connection,
                                 const std::shared_ptr<net::object::Object>& message) const override;

private:
    const std::string m_applicationId;
    const CredentialsMaker m_makeCredentials;
};

} // namespace nolva::client::ingame::auth
