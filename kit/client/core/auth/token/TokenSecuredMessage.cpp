/*
 * Describes the token wrapper to the object model; it derives straight from Object, and the
 * wrapped message travels as a nested object of any wire class.
 */
#include "client/core/auth/token/TokenSecuredMessage.h"

namespace nolva::client::core::auth::token
{

void TokenSecuredMessage::Describe(net::object::ClassDescription<TokenSecuredMessage>& description)
{
    description.DisplayName("TokenSecuredMessage")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.auth.token.TokenSecuredMessage")
        .Property("m_token", &TokenSecuredMessage::m_token)
        .Property("m_message", &TokenSecuredMessage::m_message);
}

} // namespace nolva::client::core::auth::token
