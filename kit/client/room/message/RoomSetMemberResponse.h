// The answer to a member set: the member whose properties were set.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"

namespace nolva::client::room::message
{

class RoomSetMemberResponse : public core::message::ParameterResponseMessage
{
    NOLVA_OBJECT(RoomSetMemberResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomSetMemberResponse() = default;
    // The model class becomes the one type parameter.
    explicit RoomSetMemberResponse(const net::object::MetaClass* modelClass)
        : core::message::ParameterResponseMessage(modelClass)
    {
    }

    long long m_primaryKey = 0;
};

} // namespace nolva::client::room::message
