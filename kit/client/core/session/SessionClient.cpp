/*
 * Sends the session restore with two member handlers that run ahead of the caller's callbacks. A
 * success writes the answer's identifier into the session data, so the caller's success callback
 * already finds it there.
 */
#include "client/core/session/SessionClient.h"

#include "client/core/session/DefaultSessionData.h"

#include <utility>

namespace nolva::client::core::session
{

// Made here, so the handlers and ClearSessionUid use it without a null check.
SessionClient::SessionClient() : m_sessionData(std::make_shared<DefaultSessionData>()) {}

void SessionClient::RestoreSession(std::shared_ptr<message::RestoreSessionMessage> message,
                                   TypedCallback<message::RestoreSessionResponse> onSuccess,
                                   request::FailureCallback onFailure, request::RequestTimeout timeout)
{
    // The handlers hold the client weakly through the typed send, so binding this is safe.
    SendRequest<message::RestoreSessionResponse>(
        true, std::move(message),
        [this](request::RequestResult<std::shared_ptr<message::RestoreSessionResponse>> result)
        { OnRestoreSessionResponse(std::move(result)); },
        std::move(onSuccess),
        [this](request::FailureResult result) { OnRestoreSessionFailed(std::move(result)); },
        std::move(onFailure), std::move(timeout));
}

void SessionClient::OnRestoreSessionResponse(
    request::RequestResult<std::shared_ptr<message::RestoreSessionResponse>> result)
{
    // A result without a message clears the identifier instead of keeping that of an earlier
    // restore.
    m_sessionData->SetUid(result.message != nullptr ? result.message->m_uid : nullptr);
}

// An identifier from an earlier restore stays; a subclass can override this to react.
void SessionClient::OnRestoreSessionFailed(request::FailureResult /*result*/) {}

void SessionClient::ClearSessionUid() { m_sessionData->SetUid(nullptr); }

} // namespace nolva::client::core::session
