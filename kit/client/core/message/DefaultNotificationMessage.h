// Base of the plain notifications: messages from the server that answer no request. No data.
#pragma once

#include "client/core/message/NotificationMessage.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>

namespace nolva::client::core::message
{

class DefaultNotificationMessage : public net::object::Object, public NotificationMessage
{
    NOLVA_OBJECT(DefaultNotificationMessage)
};

} // namespace nolva::client::core::message
