// A login answer that also opens a session. The session password is a secret: never log it.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/auth/message/LoginResponse.h"
#include <string>

namespace nolva::client::core::auth::message
{

class SessionLoginResponse : public LoginResponse
{
    NOLVA_OBJECT(SessionLoginResponse)

public:
    SessionLoginResponse() = default;

    std::string m_sessionId;
    std::string m_sessionPassword;
};

} // namespace nolva::client::core::auth::message
