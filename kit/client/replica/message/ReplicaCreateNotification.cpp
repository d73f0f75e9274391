/*
 * Describes the create notification to the object system with a single field, the whole replica,
 * whose own fields are described in Replica::Describe.
 */
#include "client/replica/message/ReplicaCreateNotification.h"

namespace nolva::client::replica::message
{

void ReplicaCreateNotification::Describe(
    net::object::ClassDescription<ReplicaCreateNotification>& description)
{
    description.DisplayName("ReplicaCreateNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.replica.message.ReplicaCreateNotification")
        .Property("m_replica", &ReplicaCreateNotification::m_replica);
}

} // namespace nolva::client::replica::message
