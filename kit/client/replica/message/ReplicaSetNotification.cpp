/*
 * Describes the set notification to the object system, adding the replica id and the changed
 * properties.
 */
#include "client/replica/message/ReplicaSetNotification.h"

namespace nolva::client::replica::message
{

// The id is m_replicaId here, while the matching request calls it m_primaryKey.
void ReplicaSetNotification::Describe(net::object::ClassDescription<ReplicaSetNotification>& description)
{
    description.DisplayName("ReplicaSetNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.replica.message.ReplicaSetNotification")
        .Property("m_replicaId", &ReplicaSetNotification::m_replicaId)
        .Property("m_properties", &ReplicaSetNotification::m_properties);
}

} // namespace nolva::client::replica::message
