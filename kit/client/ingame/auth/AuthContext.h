// The login step of one server connection: started when the connection's channel is ready, it sends what
// the server needs to accept the client and reports the outcome once through one of two callbacks.
#pragma once

#include "client/core/error/ErrorCategory.h"
#include "net/object/Object.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nolva::client::ingame::network
{
class ServerConnection;
}

namespace nolva::client::ingame::auth
{

// Held by shared pointers (the client's defaults, the connection listener, a master channel's handshake);
// one context may serve any number of connections and logins at once. Runs on the polling thread.
class AuthContext
{
public:
    using SuccessCallback = std::function<void()>;
    using FailureCallback = std::function<void(std::int32_t errorCode, core::error::ErrorCategory category)>;

    virtual ~AuthContext() = default;

    // Starts the login on the connection and returns; the outcome arrives later, inside the poll, through
    // at most one of the callbacks (either may be empty). A failure found before anything is sent may be
    // reported before this returns.
    virtual void Authenticate(const std::shared_ptr<network::ServerConnection>& connection,
                              SuccessCallback onSuccess, FailureCallback onFailure) = 0;

    // True when the message is this context's own login message (what may pass a master channel's
    // handshake).
    virtual bool IsAuthenticationMessage(const std::shared_ptr<network::ServerConnection>& connection,
                                         const std::shared_ptr<net::object::Object>& message) const = 0;
};

} // namespace nolva::client::ingame::auth
