// Marker of the notifications: messages that answer no request. It has no operations and no data; its
// metaclass makes notifications recognisable by the type test.
#pragma once

#include "net/object/MetaClassT.h"

namespace nolva::client::core::message
{

class NotificationMessage
{
public:
    static void Describe(net::object::ClassDescription<NotificationMessage>& description);

protected:
    // Never deleted through the marker.
    ~NotificationMessage() = default;
};

} // namespace nolva::client::core::message
