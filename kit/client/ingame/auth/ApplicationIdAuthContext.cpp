/*
 * Logs a connection in with one message built from the application id. Authenticate obtains
 * credentials from the stored maker, checks them, wraps the caller's callbacks to fit the request
 * layer and hands everything to the connection's auth client. The wrappers own the callbacks and
 * do not refer to the context, so a pending login does not need it to stay alive.
 */
#include "client/ingame/auth/ApplicationIdAuthContext.h"

#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/ingame/network/ServerConnection.h"
#include "net/object/MetaClassT.h"

#include <utility>

namespace nolva::client::ingame::auth
{

namespace
{

using core::error::ErrorCategory;

// Reports a failure found before sending; an empty callback is skipped, since calling an empty
// std::function throws.
void FailLocally(const AuthContext::FailureCallback& onFailure)
{
    if (onFailure)
    {
        onFailure(core::auth::error::CouldNotCalculateHash, ErrorCategory::Client);
    }
}

std::shared_ptr<core::auth::ApplicationIdCredentials> MakeRandomCredentials(const std::string& applicationId)
{
    return core::auth::ApplicationIdCredentials::Create(applicationId,
                                                        core::auth::ApplicationIdCredentials::kClientIdSize);
}

} // namespace

// The null maker becomes an empty std::function, which the other constructor replaces with
// MakeRandomCredentials.
ApplicationIdAuthContext::ApplicationIdAuthContext(std::string applicationId)
    : ApplicationIdAuthContext(std::move(applicationId), nullptr)
{
}

// The maker is settled once here, so Authenticate can call it without testing for an empty
// function.
ApplicationIdAuthContext::ApplicationIdAuthContext(std::string applicationId,
                                                   CredentialsMaker makeCredentials)
    : m_applicationId(std::move(applicationId)),
      m_makeCredentials(makeCredentials ? std::move(makeCredentials)
                                        : CredentialsMaker(MakeRandomCredentials))
{
}

void ApplicationIdAuthContext::Authenticate(const std::shared_ptr<network::ServerConnection>& connection,
                                            SuccessCallback onSuccess, FailureCallback onFailure)
{
    // Checked before the maker runs, so no credentials are made for a login that cannot be sent.
    if (connection == nullptr)
    {
        FailLocally(onFailure);
        return;
    }
    std::shared_ptr<core::auth::ApplicationIdCredentials> credentials = m_makeCredentials(m_applicationId);
    // A token cut short (a digest that failed) is never sent.
    if (credentials == nullptr ||
        credentials->m_token.size() != core::auth::ApplicationIdCredentials::kTokenSize)
    {
        FailLocally(onFailure);
        return;
    }
    auto login = std::make_shared<core::auth::message::LoginMessage>();
    login->m_credentials = std::move(credentials);
    // Stays empty when the caller gave no callback; wrapping an empty one would hide that and
    // throw when the response arrives.
    core::RequestClient::TypedCallback<core::auth::message::LoginResponse> successWrapper;
    if (onSuccess)
    {
        // The response itself is dropped, because the caller's callback takes no arguments.
        successWrapper = [onSuccess = std::move(onSuccess)](auto) { onSuccess(); };
    }
    core::request::FailureCallback failureWrapper;
    if (onFailure)
    {
        failureWrapper = [onFailure = std::move(onFailure)](core::request::FailureResult result)
        {
            // A failure without a message is reported as code 0.
            const std::int32_t code = result.message != nullptr ? result.message->GetErrorCode() : 0;
            onFailure(code, ErrorCategory::Client);
        };
    }
    connection->GetAuthClient()->Login(std::move(login), std::move(successWrapper), std::move(failureWrapper),
                                       {});
}

bool ApplicationIdAuthContext::IsAuthenticationMessage(
    const std::shared_ptr<network::ServerConnection>&,
    const std::shared_ptr<net::object::Object>& message) const
{
    // The null test comes first and short-circuits, so IsInstanceOf is reached only with a real
    // message.
    return message != nullptr &&
           message->IsInstanceOf(net::object::MetaClassT<core::auth::message::LoginMessage>::GetInstance());
}

} // namespace nolva::client::ingame::auth
