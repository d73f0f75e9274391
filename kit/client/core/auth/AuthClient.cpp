/*
 * Logs in through the typed request path of RequestClient and keeps m_uid in step with the
 * outcome. While the client exists, an answer reaches OnLoginResponse or OnLoginFailed first, then
 * the caller's callback; a response of the wrong class counts as a failure. Login itself leaves
 * m_uid alone, so an earlier uid stays visible until the answer arrives.
 */
#include "client/core/auth/AuthClient.h"

#include <utility>

namespace nolva::client::core::auth
{

void AuthClient::Login(std::shared_ptr<message::LoginMessage> message,
                       TypedCallback<message::LoginResponse> onSuccess, request::FailureCallback onFailure,
                       request::RequestTimeout timeout)
{
    // The handlers hold the client weakly through the typed send, so binding this is safe.
    SendRequest<message::LoginResponse>(
        true, std::move(message),
        [this](request::RequestResult<std::shared_ptr<message::LoginResponse>> result)
        { OnLoginResponse(std::move(result)); },
        std::move(onSuccess), [this](request::FailureResult result) { OnLoginFailed(std::move(result)); },
        std::move(onFailure), std::move(timeout));
}

void AuthClient::OnLoginResponse(request::RequestResult<std::shared_ptr<message::LoginResponse>> result)
{
    // A response that carries no uid also empties m_uid, replacing an earlier one.
    m_uid = result.message != nullptr ? result.message->m_uid : nullptr;
}

// Goes through the virtual ClearUid, so an override of it also runs on a failed login.
void AuthClient::OnLoginFailed(request::FailureResult /*result*/) { ClearUid(); }

void AuthClient::ClearUid() { m_uid.reset(); }

} // namespace nolva::client::core::auth
