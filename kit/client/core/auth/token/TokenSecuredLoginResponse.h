// A login answer that also carries a token. The token is a secret: never log it.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/auth/message/LoginResponse.h"
#include <cstdint>
#include <vector>

namespace nolva::client::core::auth::token
{

class TokenSecuredLoginResponse : public message::LoginResponse
{
    NOLVA_OBJECT(TokenSecuredLoginResponse)

public:
    TokenSecuredLoginResponse() = default;

    std::vector<std::uint8_t> m_token;
};

} // namespace nolva::client::core::auth::token
