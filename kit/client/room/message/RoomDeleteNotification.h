// Tells the members of a room that it was deleted. Parameter class: the room class.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"

namespace nolva::client::room::message
{

class RoomDeleteNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(RoomDeleteNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomDeleteNotification() = default;
    // The model class becomes the one type parameter.
    explicit RoomDeleteNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    // The deleted room.
    long long m_primaryKey = 0;
};

} // namespace nolva::client::room::message
