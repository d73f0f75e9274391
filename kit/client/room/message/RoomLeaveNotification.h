// Tells the remaining members of a room that a member left it. Parameter class: the room class.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"
#include "client/room/model/RoomMember.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomLeaveNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(RoomLeaveNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomLeaveNotification() = default;
    // The model class becomes the one type parameter.
    explicit RoomLeaveNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    // The room left.
    long long m_primaryKey = 0;
    std::shared_ptr<client::room::model::RoomMember> m_goneMember;
};

} // namespace nolva::client::room::message
