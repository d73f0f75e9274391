// Tells the members of a room that a member changed: the whole member after the change. Parameter
// class: the member class.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"
#include "client/room/model/RoomMember.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomSetMemberNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(RoomSetMemberNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomSetMemberNotification() = default;
    // The model class becomes the one type parameter.
    explicit RoomSetMemberNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    // Its room id and primary key name the room and the member.
    std::shared_ptr<client::room::model::RoomMember> m_member;
};

} // namespace nolva::client::room::message
