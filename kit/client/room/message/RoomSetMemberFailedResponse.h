// The refusal of a member set, with the member of the refused request.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::room::message
{

class RoomSetMemberFailedResponse : public core::message::ParameterFailureMessage
{
    NOLVA_OBJECT(RoomSetMemberFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomSetMemberFailedResponse() = default;
    // The model class becomes the one type parameter.
    explicit RoomSetMemberFailedResponse(const net::object::MetaClass* modelClass)
        : core::message::ParameterFailureMessage(modelClass)
    {
    }

    long long m_primaryKey = 0;
};

} // namespace nolva::client::room::message
