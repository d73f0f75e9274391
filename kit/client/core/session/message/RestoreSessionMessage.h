// The request that restores a session opened over HTTP. The token is a secret: never log it.
// Sent by the kit; the request id is written by the request dispatcher.
#pragma once

#include "client/core/message/DefaultRequestMessage.h"
#include <string>
#include <utility>

namespace nolva::client::core::session::message
{

class RestoreSessionMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(RestoreSessionMessage)

public:
    RestoreSessionMessage() = default;
    explicit RestoreSessionMessage(std::string sessionToken) : m_sessionToken(std::move(sessionToken)) {}

    std::string m_sessionToken;
};

} // namespace nolva::client::core::session::message
