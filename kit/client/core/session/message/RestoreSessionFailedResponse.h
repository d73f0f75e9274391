// The refusal of a session restore.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/message/DefaultFailureMessage.h"

namespace nolva::client::core::session::message
{

class RestoreSessionFailedResponse : public core::message::DefaultFailureMessage
{
    NOLVA_OBJECT(RestoreSessionFailedResponse)

public:
    RestoreSessionFailedResponse() = default;
};

} // namespace nolva::client::core::session::message
