// Base of the generic notifications: no data besides the parameter classes, which route the notification
// to the handler registered for them.
#pragma once

#include "client/core/message/NotificationMessage.h"
#include "client/core/message/ParameterMessage.h"
#include "net/object/MetaClassT.h"

#include <cstdint>

namespace nolva::client::core::message
{

class ParameterNotificationMessage : public ParameterMessage, public NotificationMessage
{
    NOLVA_OBJECT(ParameterNotificationMessage)

public:
    ParameterNotificationMessage() = default;
    explicit ParameterNotificationMessage(std::int32_t count) : ParameterMessage(count) {}
    explicit ParameterNotificationMessage(const net::object::MetaClass* parameterClass)
        : ParameterMessage(parameterClass)
    {
    }
};

} // namespace nolva::client::core::message
