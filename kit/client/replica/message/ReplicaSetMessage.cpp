/*
 * Describes the set request to the object system, adding the target replica and the changed
 * properties.
 */
#include "client/replica/message/ReplicaSetMessage.h"

namespace nolva::client::replica::message
{

// The target is named m_primaryKey here, as in Replica, but m_replicaId in the notifications.
void ReplicaSetMessage::Describe(net::object::ClassDescription<ReplicaSetMessage>& description)
{
    description.DisplayName("ReplicaSetMessage")
        .Base<core::message::ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.replica.message.ReplicaSetMessage")
        .Property("m_primaryKey", &ReplicaSetMessage::m_primaryKey)
        .Property("m_properties", &ReplicaSetMessage::m_properties);
}

} // namespace nolva::client::replica::message
