// Logs one server connection in and keeps the identifier the server assigned: set by a login response
// (or any class derived from it), emptied by a failed login.
#pragma once

#include "client/core/RequestClient.h"
#include "client/core/UID.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/LoginResponse.h"

#include <memory>
#include <utility>

namespace nolva::client::core::auth
{

// Create with Create (a shared pointer, which the typed send needs). Single-threaded: runs on the pump's
// thread; the callbacks run inside it. Never logs: the login carries secrets.
class AuthClient : public RequestClient
{
public:
    static std::shared_ptr<AuthClient> Create() { return std::make_shared<AuthClient>(); }

    AuthClient() = default;
    ~AuthClient() override = default;

    // Sends the login reliably; this client's handler runs before each callback, so onSuccess already sees
    // the new uid. Either callback may be empty; an empty timeout means none.
    void Login(std::shared_ptr<message::LoginMessage> message,
               TypedCallback<message::LoginResponse> onSuccess, request::FailureCallback onFailure,
               request::RequestTimeout timeout);

    virtual void OnLoginResponse(request::RequestResult<std::shared_ptr<message::LoginResponse>> result);
    virtual void OnLoginFailed(request::FailureResult result);
    virtual void ClearUid();

    // Empty until a login succeeds.
    const std::shared_ptr<UID>& GetUid() const { return m_uid; }
    // A session restore logs the connection in as a login does.
    void SetUid(std::shared_ptr<UID> uid) { m_uid = std::move(uid); }

private:
    std::shared_ptr<UID> m_uid;
};

} // namespace nolva::client::core::auth
