// Any message wrapped with a token. The token is a secret: never log it.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include <cstdint>
#include <memory>
#include <vector>

namespace nolva::client::core::auth::token
{

class TokenSecuredMessage : public net::object::Object
{
    NOLVA_OBJECT(TokenSecuredMessage)

public:
    TokenSecuredMessage() = default;

    std::vector<std::uint8_t> m_token;
    std::shared_ptr<net::object::Object> m_message;
};

} // namespace nolva::client::core::auth::token
