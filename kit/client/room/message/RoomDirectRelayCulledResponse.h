// The answer to a culled direct relay; it carries nothing but the request id.
#pragma once

#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::room::message
{

class RoomDirectRelayCulledResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(RoomDirectRelayCulledResponse)

public:
    using core::message::DefaultResponseMessage::DefaultResponseMessage;
};

} // namespace nolva::client::room::message
