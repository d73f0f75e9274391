// The answer to a registration: the new identifier.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::core::auth::message
{

class RegisterResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(RegisterResponse)

public:
    RegisterResponse() = default;

    std::shared_ptr<UID> m_uid;
};

} // namespace nolva::client::core::auth::message
