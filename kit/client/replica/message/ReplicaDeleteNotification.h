// Tells the members of a room that a replica was deleted; the replica client also makes one itself when
// its room is left or deleted. Parameter class: Replica.
#pragma once

#include "client/core/message/ParameterNotificationMessage.h"

namespace nolva::client::replica::message
{

class ReplicaDeleteNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(ReplicaDeleteNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    ReplicaDeleteNotification() = default;
    // The model class becomes the one type parameter.
    explicit ReplicaDeleteNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    long long m_replicaId = 0;
};

} // namespace nolva::client::replica::message
