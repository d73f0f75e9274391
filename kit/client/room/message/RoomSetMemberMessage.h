// The request to set properties of one room member.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/util/PropertyMap.h"

namespace nolva::client::room::message
{

class RoomSetMemberMessage : public core::message::ParameterRequestMessage
{
    NOLVA_OBJECT(RoomSetMemberMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomSetMemberMessage() = default;
    // The model class becomes the one type parameter.
    explicit RoomSetMemberMessage(const net::object::MetaClass* modelClass)
        : core::message::ParameterRequestMessage(modelClass)
    {
    }

    // The member whose properties are set.
    long long m_primaryKey = 0;
    core::util::PropertyMap m_properties;
};

} // namespace nolva::client::room::message
