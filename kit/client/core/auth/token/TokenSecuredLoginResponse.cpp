/*
 * Describes the token login answer to the object model; m_uid comes from the LoginResponse
 * description, and the token is added as raw bytes.
 */
#include "client/core/auth/token/TokenSecuredLoginResponse.h"

namespace nolva::client::core::auth::token
{

void TokenSecuredLoginResponse::Describe(
    net::object::ClassDescription<TokenSecuredLoginResponse>& description)
{
    description.DisplayName("TokenSecuredLoginResponse")
        .Base<message::LoginResponse>()
        .WireName("kestrune.nolva.server.core.auth.token.TokenSecuredLoginResponse")
        .Property("m_token", &TokenSecuredLoginResponse::m_token);
}

} // namespace nolva::client::core::auth::token
