// The refusal of a registration.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/message/DefaultFailureMessage.h"

namespace nolva::client::core::auth::message
{

class RegisterFailedResponse : public core::message::DefaultFailureMessage
{
    NOLVA_OBJECT(RegisterFailedResponse)

public:
    RegisterFailedResponse() = default;
};

} // namespace nolva::client::core::auth::message
