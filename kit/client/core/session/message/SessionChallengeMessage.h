// Asks the server for a session nonce; registered for reading, never sent by the kit.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/message/DefaultRequestMessage.h"

namespace nolva::client::core::session::message
{

class SessionChallengeMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(SessionChallengeMessage)

public:
    SessionChallengeMessage() = default;
};

} // namespace nolva::client::core::session::message
