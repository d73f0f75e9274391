/*
 * Describes the create response to the object system; it adds no property, since the created
 * replica sits in the base's m_model.
 */
#include "client/replica/message/ReplicaCreateResponse.h"

namespace nolva::client::replica::message
{

void ReplicaCreateResponse::Describe(net::object::ClassDescription<ReplicaCreateResponse>& description)
{
    description.DisplayName("ReplicaCreateResponse")
        .Base<core::message::CreateResponse>()
        .WireName("kestrune.nolva.server.replica.message.ReplicaCreateResponse");
}

} // namespace nolva::client::replica::message
