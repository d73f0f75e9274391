// Tells the other members of a room that some properties of a replica changed. Parameter class: Replica.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"
#include "client/replica/model/NumberedPropertyMap.h"

namespace nolva::client::replica::message
{

class ReplicaSetNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(ReplicaSetNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    ReplicaSetNotification() = default;
    // The model class becomes the one type parameter.
    explicit ReplicaSetNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    long long m_replicaId = 0;
    // Only the entries that changed, with their new values.
    model::NumberedPropertyMap m_properties;
};

} // namespace nolva::client::replica::message
