// Tells the members of a room that a replica passed to another member. Parameter class: Replica.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/ParameterNotificationMessage.h"

#include <memory>

namespace nolva::client::replica::message
{

class ReplicaChangeOwnerNotification : public core::message::ParameterNotificationMessage
{
    NOLVA_OBJECT(ReplicaChangeOwnerNotification)

public:
    // One empty type-parameter slot, which the reader fills.
    ReplicaChangeOwnerNotification() = default;
    // The model class becomes the one type parameter.
    explicit ReplicaChangeOwnerNotification(const net::object::MetaClass* modelClass)
        : core::message::ParameterNotificationMessage(modelClass)
    {
    }

    long long m_replicaId = 0;
    // The new owner.
    std::shared_ptr<core::UID> m_ownerUid;
};

} // namespace nolva::client::replica::message
