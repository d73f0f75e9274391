// The request to leave a room.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"

namespace nolva::client::room::message
{

class RoomLeaveMessage : public core::message::ParameterRequestMessage
{
    NOLVA_OBJECT(RoomLeaveMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomLeaveMessage() = default;
    // The model class becomes the one type parameter.
    explicit RoomLeaveMessage(const net::object::MetaClass* modelClass)
        : core::message::ParameterRequestMessage(modelClass)
    {
    }

    // The room to leave.
    long long m_primaryKey = 0;
};

} // namespace nolva::client::room::message
