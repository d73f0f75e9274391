/*
 * Registers the login request over DefaultRequestMessage with m_credentials as its one added
 * property; the pointer is to the base class, so any Credentials subclass fits.
 */
#include "client/core/auth/message/LoginMessage.h"

namespace nolva::client::core::auth::message
{

void LoginMessage::Describe(net::object::ClassDescription<LoginMessage>& description)
{
    description.DisplayName("LoginMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.LoginMessage")
        .Property("m_credentials", &LoginMessage::m_credentials);
}

} // namespace nolva::client::core::auth::message
