// Asks the room server to create a replica in a room. It carries no owner and no id: the server assigns
// both and answers with ReplicaCreateResponse. Parameter class: Replica.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/replica/model/NumberedPropertyMap.h"

#include <cstdint>

namespace nolva::client::replica::message
{

class ReplicaCreateMessage : public core::message::ParameterRequestMessage
{
    NOLVA_OBJECT(ReplicaCreateMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    ReplicaCreateMessage() = default;
    // The model class becomes the one type parameter.
    explicit ReplicaCreateMessage(const net::object::MetaClass* modelClass)
        : core::message::ParameterRequestMessage(modelClass)
    {
    }

    // Kind of object; picks the local class on each receiving member.
    std::int32_t m_objectType = 0;
    long long m_roomId = 0;
    // The initial properties.
    model::NumberedPropertyMap m_properties;
};

} // namespace nolva::client::replica::message
