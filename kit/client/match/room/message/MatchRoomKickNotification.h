// Tells a member that it was kicked from a match room. Parameter class: the room class.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"

namespace nolva::client::match::room::message
{

class MatchRoomKickNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(MatchRoomKickNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    MatchRoomKickNotification() = default;
    // The model class becomes the one type parameter.
    explicit MatchRoomKickNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    long long m_roomId = 0;
};

} // namespace nolva::client::match::room::message
