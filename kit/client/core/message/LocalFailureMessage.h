// The failure that the request dispatcher makes on the client side (a time-out, or a failure of every
// pending request): request id 0 and the error code of the local condition. It never travels.
#pragma once

#include "client/core/message/DefaultFailureMessage.h"
#include "net/object/MetaClassT.h"

#include <cstdint>

namespace nolva::client::core::message
{

class LocalFailureMessage : public DefaultFailureMessage
{
    NOLVA_OBJECT(LocalFailureMessage)

public:
    LocalFailureMessage() = default;
    LocalFailureMessage(std::int32_t requestId, std::int32_t errorCode)
        : DefaultFailureMessage(requestId, errorCode)
    {
    }
};

} // namespace nolva::client::core::message
