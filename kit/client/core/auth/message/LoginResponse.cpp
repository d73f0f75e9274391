/*
 * Describes the login answer to the object model; m_uid is declared here once, and the login
 * responses derived from this class build on it.
 */
#include "client/core/auth/message/LoginResponse.h"

namespace nolva::client::core::auth::message
{

void LoginResponse::Describe(net::object::ClassDescription<LoginResponse>& description)
{
    description.DisplayName("LoginResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.LoginResponse")
        .Property("m_uid", &LoginResponse::m_uid);
}

} // namespace nolva::client::core::auth::message
