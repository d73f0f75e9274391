// Tells the members of a room that it changed: the whole room after the change. Parameter class: the
// room class.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomSetNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(RoomSetNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomSetNotification() = default;
    // The model class becomes the one type parameter.
    explicit RoomSetNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    // An object of the service's room class; its primary key names the room.
    std::shared_ptr<net::object::Object> m_room;
};

} // namespace nolva::client::room::message
