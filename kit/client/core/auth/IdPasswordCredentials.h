// Credentials by user id and password; registered for reading, never built by the kit.
// A wire class of the object model, written under its own class id.
#pragma once

#include "client/core/auth/Credentials.h"
#include <string>

namespace nolva::client::core::auth
{

class IdPasswordCredentials : public Credentials
{
    NOLVA_OBJECT(IdPasswordCredentials)

public:
    IdPasswordCredentials() = default;

    std::string m_userId;
    std::string m_password;
};

} // namespace nolva::client::core::auth
