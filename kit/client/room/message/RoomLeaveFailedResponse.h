// The refusal of a leave, with the room of the refused request.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::room::message
{

class RoomLeaveFailedResponse : public core::message::ParameterFailureMessage
{
    NOLVA_OBJECT(RoomLeaveFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomLeaveFailedResponse() = default;
    // The model class becomes the one type parameter.
    explicit RoomLeaveFailedResponse(const net::object::MetaClass* modelClass)
        : core::message::ParameterFailureMessage(modelClass)
    {
    }

    long long m_primaryKey = 0;
};

} // namespace nolva::client::room::message
