// Credentials naming an identifier the server gave before; registered for reading only.
// A wire class of the object model, written under its own class id.
#pragma once

#include "client/core/UID.h"
#include "client/core/auth/Credentials.h"

namespace nolva::client::core::auth
{

class UIDCredentials : public Credentials
{
    NOLVA_OBJECT(UIDCredentials)

public:
    UIDCredentials() = default;

    std::shared_ptr<UID> m_uid;
};

} // namespace nolva::client::core::auth
