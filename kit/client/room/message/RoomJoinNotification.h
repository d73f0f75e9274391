// Tells the members of a room that a member joined it. Its parameter class is the service's room class.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"
#include "client/room/model/RoomMember.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomJoinNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(RoomJoinNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomJoinNotification() = default;
    // The model class becomes the one type parameter.
    explicit RoomJoinNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    // The room joined.
    long long m_primaryKey = 0;
    std::shared_ptr<client::room::model::RoomMember> m_newlyJoinedMember;
};

} // namespace nolva::client::room::message
