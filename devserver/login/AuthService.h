// The development server's login by application id: checks the credentials a LoginMessage carries against
// the configured application ids, refuses a client id seen in an earlier successful login, and gives the
// connection a fresh user id (and a session, when sessions are on).
#pragma once

#include "client/core/auth/message/LoginMessage.h"
#include "devserver/Connection.h"
#include "devserver/HandlerTable.h"
#include "devserver/login/RecentMap.h"
#include "devserver/login/SessionService.h"
#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::devserver
{

// Single-threaded, on the server's thread. Never logs: the application ids and tokens are secrets.
class AuthService
{
public:
    // Client ids of successful logins kept to refuse their replay (1011). Past this many the oldest is
    // forgotten, so that a client that knows an application id cannot grow the server without bound by
    // logging in again and again: at most about 150 bytes each, some 15 MiB at the default. Taken as at
    // least 1.
    static constexpr std::size_t kDefaultMaxRememberedClientIds = 100'000;

    // sessions: outlives this service.
    AuthService(std::vector<std::string> applicationIds, SessionService& sessions,
                std::size_t maxRememberedClientIds = kDefaultMaxRememberedClientIds);

    // LoginResponse or SessionLoginResponse (the connection logged in), or LoginFailedResponse (the
    // connection logged out): 1002 not
    // application-id credentials, 1008 no application id configured, 1006 other library version, 1003
    // client id or token not 64 bytes, 1007 token of no configured application id, 1011 client id already
    // used, 1 no random bytes. Request id copied.
    std::shared_ptr<net::object::Object> Login(const client::core::auth::message::LoginMessage& request,
                                               Connection& connection);

    // A further application id, none when empty: a login that proves it flags its connection as node
    // administrator (Connection::IsNodeAdmin). A secret, like the others.
    void SetNodeAdminApplicationId(std::string applicationId)
    {
        m_nodeAdminApplicationId = std::move(applicationId);
    }

    // The login, open to every connection. False when the table refused it.
    [[nodiscard]] bool RegisterHandlers(HandlerTable& table);

    // A new user id of random bytes; null when the generator fails.
    static std::shared_ptr<client::core::UID> NewUserUid();

private:
    // 0 or the refusal; nodeAdmin set when the token is the node administrator's.
    std::int32_t Check(const client::core::auth::message::LoginMessage& request, bool& nodeAdmin) const;

    std::vector<std::string> m_applicationIds;
    std::string m_nodeAdminApplicationId;
    SessionService& m_sessions;
    RecentMap<std::vector<std::uint8_t>> m_usedClientIds;
};

} // namespace nolva::devserver
