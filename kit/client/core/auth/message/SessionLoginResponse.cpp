/*
 * Describes the session login answer to the object model; its base is LoginResponse, which already
 * describes m_uid, so just the session's two strings are added here.
 */
#include "client/core/auth/message/SessionLoginResponse.h"

namespace nolva::client::core::auth::message
{

void SessionLoginResponse::Describe(net::object::ClassDescription<SessionLoginResponse>& description)
{
    description.DisplayName("SessionLoginResponse")
        .Base<LoginResponse>()
        .WireName("kestrune.nolva.server.core.auth.message.SessionLoginResponse")
        .Property("m_sessionId", &SessionLoginResponse::m_sessionId)
        .Property("m_sessionPassword", &SessionLoginResponse::m_sessionPassword);
}

} // namespace nolva::client::core::auth::message
