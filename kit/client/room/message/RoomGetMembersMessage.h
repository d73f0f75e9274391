// The request for the members of a room; its caller builds it.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"

namespace nolva::client::room::message
{

class RoomGetMembersMessage : public core::message::ParameterRequestMessage
{
    NOLVA_OBJECT(RoomGetMembersMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomGetMembersMessage() = default;
    // The model class becomes the one type parameter.
    explicit RoomGetMembersMessage(const net::object::MetaClass* modelClass)
        : core::message::ParameterRequestMessage(modelClass)
    {
    }

    // The room whose members are asked for.
    long long m_primaryKey = 0;
};

} // namespace nolva::client::room::message
