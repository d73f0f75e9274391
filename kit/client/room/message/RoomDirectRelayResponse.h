// The answer to a direct relay; it carries nothing but the request id.
#pragma once

#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::room::message
{

class RoomDirectRelayResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(RoomDirectRelayResponse)

public:
    using core::message::DefaultResponseMessage::DefaultResponseMessage;
};

} // namespace nolva::client::room::message
