// The answer to a leave: the room left.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"

namespace nolva::client::room::message
{

class RoomLeaveResponse : public core::message::ParameterResponseMessage
{
    NOLVA_OBJECT(RoomLeaveResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomLeaveResponse() = default;
    // The model class becomes the one type parameter.
    explicit RoomLeaveResponse(const net::object::MetaClass* modelClass)
        : core::message::ParameterResponseMessage(modelClass)
    {
    }

    long long m_primaryKey = 0;
};

} // namespace nolva::client::room::message
