// Restores a session opened over HTTP on one server connection and keeps the restored session's
// identifier in its session data; a failed restore changes nothing.
#pragma once

#include "client/core/RequestClient.h"
#include "client/core/session/SessionData.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/RestoreSessionResponse.h"

#include <memory>

namespace nolva::client::core::session
{

// Create with Create (a shared pointer, which the typed send needs). Single-threaded: runs on the pump's
// thread. Never logs: the restore carries the session token.
class SessionClient : public RequestClient
{
public:
    static std::shared_ptr<SessionClient> Create() { return std::make_shared<SessionClient>(); }

    SessionClient();
    ~SessionClient() override = default;

    // Sends the restore reliably; this client's handler runs before each callback. Either callback may be
    // empty; an empty timeout means none.
    void RestoreSession(std::shared_ptr<message::RestoreSessionMessage> message,
                        TypedCallback<message::RestoreSessionResponse> onSuccess,
                        request::FailureCallback onFailure, request::RequestTimeout timeout);

    virtual void
    OnRestoreSessionResponse(request::RequestResult<std::shared_ptr<message::RestoreSessionResponse>> result);
    virtual void OnRestoreSessionFailed(request::FailureResult result);
    virtual void ClearSessionUid();

    // Made with the client and never replaced.
    const std::shared_ptr<SessionData>& GetSessionData() const { return m_sessionData; }

private:
    std::shared_ptr<SessionData> m_sessionData;
};

} // namespace nolva::client::core::session
