// The refusal of a join, with the room of the refused request.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::room::message
{

class RoomJoinFailedResponse : public core::message::ParameterFailureMessage
{
    NOLVA_OBJECT(RoomJoinFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomJoinFailedResponse() = default;
    // The model class becomes the one type parameter.
    explicit RoomJoinFailedResponse(const net::object::MetaClass* modelClass)
        : core::message::ParameterFailureMessage(modelClass)
    {
    }

    long long m_primaryKey = 0;
};

} // namespace nolva::client::room::message
