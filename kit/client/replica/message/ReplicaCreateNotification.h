// Tells the other members of a room that a replica was created there. Parameter class: Replica.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"
#include "client/replica/model/Replica.h"

#include <memory>

namespace nolva::client::replica::message
{

class ReplicaCreateNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(ReplicaCreateNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    ReplicaCreateNotification() = default;
    // The model class becomes the one type parameter.
    explicit ReplicaCreateNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    // The new replica, complete; null when the stream carried nil.
    std::shared_ptr<model::Replica> m_replica;
};

} // namespace nolva::client::replica::message
