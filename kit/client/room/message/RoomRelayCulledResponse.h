// The answer to a culled relay; it carries nothing but the request id.
#pragma once

#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::room::message
{

class RoomRelayCulledResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(RoomRelayCulledResponse)

public:
    using core::message::DefaultResponseMessage::DefaultResponseMessage;
};

} // namespace nolva::client::room::message
