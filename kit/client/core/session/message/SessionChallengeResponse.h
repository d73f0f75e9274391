// The answer to a session challenge: a nonce text.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/message/DefaultResponseMessage.h"
#include <string>

namespace nolva::client::core::session::message
{

class SessionChallengeResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(SessionChallengeResponse)

public:
    SessionChallengeResponse() = default;

    std::string m_nonce;
};

} // namespace nolva::client::core::session::message
