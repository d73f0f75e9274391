// The login request; its credentials travel under their own class.
// Sent by the kit; the request id is written by the request dispatcher.
#pragma once

#include "client/core/auth/Credentials.h"
#include "client/core/message/DefaultRequestMessage.h"

namespace nolva::client::core::auth::message
{

class LoginMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(LoginMessage)

public:
    LoginMessage() = default;

    std::shared_ptr<Credentials> m_credentials;
};

} // namespace nolva::client::core::auth::message
