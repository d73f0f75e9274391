// The answer to a login: the identifier the server assigned.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::core::auth::message
{

class LoginResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(LoginResponse)

public:
    LoginResponse() = default;

    std::shared_ptr<UID> m_uid;
};

} // namespace nolva::client::core::auth::message
