// The registration request; registered for reading, never sent by the kit.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/auth/RegistrationDetails.h"
#include "client/core/message/DefaultRequestMessage.h"

namespace nolva::client::core::auth::message
{

class RegisterMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(RegisterMessage)

public:
    RegisterMessage() = default;

    std::shared_ptr<RegistrationDetails> m_registrationDetails;
};

} // namespace nolva::client::core::auth::message
