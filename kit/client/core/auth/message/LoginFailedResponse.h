// The refusal of a login; its error code says why.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/message/DefaultFailureMessage.h"

namespace nolva::client::core::auth::message
{

class LoginFailedResponse : public core::message::DefaultFailureMessage
{
    NOLVA_OBJECT(LoginFailedResponse)

public:
    LoginFailedResponse() = default;
};

} // namespace nolva::client::core::auth::message
