// The refusal of a session challenge.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/message/DefaultFailureMessage.h"

namespace nolva::client::core::session::message
{

class SessionChallengeFailedResponse : public core::message::DefaultFailureMessage
{
    NOLVA_OBJECT(SessionChallengeFailedResponse)

public:
    SessionChallengeFailedResponse() = default;
};

} // namespace nolva::client::core::session::message
