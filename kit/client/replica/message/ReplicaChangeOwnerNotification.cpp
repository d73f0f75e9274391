/*
 * Describes the owner-change notification to the object system, adding the replica id and the new
 * owner to its base.
 */
#include "client/replica/message/ReplicaChangeOwnerNotification.h"

namespace nolva::client::replica::message
{

// The wire name is a literal, so renaming the C++ class leaves it unchanged.
void ReplicaChangeOwnerNotification::Describe(
    net::object::ClassDescription<ReplicaChangeOwnerNotification>& description)
{
    description.DisplayName("ReplicaChangeOwnerNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.replica.message.ReplicaChangeOwnerNotification")
        .Property("m_replicaId", &ReplicaChangeOwnerNotification::m_replicaId)
        .Property("m_ownerUid", &ReplicaChangeOwnerNotification::m_ownerUid);
}

} // namespace nolva::client::replica::message
