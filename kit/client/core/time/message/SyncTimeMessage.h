// The clock-synchronisation request: asks the room server for its clock. It carries only its request id.
#pragma once

#include "client/core/message/DefaultRequestMessage.h"

namespace nolva::client::core::time::message
{

class SyncTimeMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(SyncTimeMessage)

public:
    SyncTimeMessage() = default;
};

} // namespace nolva::client::core::time::message
