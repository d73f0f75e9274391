// The answer to a relay; it carries nothing but the request id.
#pragma once

#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::room::message
{

class RoomRelayResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(RoomRelayResponse)

public:
    using core::message::DefaultResponseMessage::DefaultResponseMessage;
};

} // namespace nolva::client::room::message
