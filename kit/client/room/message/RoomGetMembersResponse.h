// The answer to a members request: the room's members.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"
#include "net/object/WrapperObjectImpl.h"

namespace nolva::client::room::message
{

class RoomGetMembersResponse : public core::message::ParameterResponseMessage
{
    NOLVA_OBJECT(RoomGetMembersResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomGetMembersResponse() = default;
    // The model class becomes the one type parameter.
    explicit RoomGetMembersResponse(const net::object::MetaClass* modelClass)
        : core::message::ParameterResponseMessage(modelClass)
    {
    }

    // Member objects; held by value, so never nil.
    net::object::ObjectListObject m_memberCollection;
};

} // namespace nolva::client::room::message
