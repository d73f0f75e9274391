// Asks the room server to change some properties of a replica; keys not named stay as they are. Answered
// by SetResponse. Parameter class: Replica.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/replica/model/NumberedPropertyMap.h"

namespace nolva::client::replica::message
{

class ReplicaSetMessage : public core::message::ParameterRequestMessage
{
    NOLVA_OBJECT(ReplicaSetMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    ReplicaSetMessage() = default;
    // The model class becomes the one type parameter.
    explicit ReplicaSetMessage(const net::object::MetaClass* modelClass)
        : core::message::ParameterRequestMessage(modelClass)
    {
    }

    // The replica to change.
    long long m_primaryKey = 0;
    model::NumberedPropertyMap m_properties;
};

} // namespace nolva::client::replica::message
