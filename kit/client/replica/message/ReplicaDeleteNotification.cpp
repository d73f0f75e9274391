/*
 * Describes the delete notification to the object system; the replica id is all it adds, so a
 * receiver must look up anything else.
 */
#include "client/replica/message/ReplicaDeleteNotification.h"

namespace nolva::client::replica::message
{

void ReplicaDeleteNotification::Describe(
    net::object::ClassDescription<ReplicaDeleteNotification>& description)
{
    description.DisplayName("ReplicaDeleteNotification")
        .Base<core::message::ParameterNotificationMessage>()
        .WireName("kestrune.nolva.server.replica.message.ReplicaDeleteNotification")
        .Property("m_replicaId", &ReplicaDeleteNotification::m_replicaId);
}

} // namespace nolva::client::replica::message
