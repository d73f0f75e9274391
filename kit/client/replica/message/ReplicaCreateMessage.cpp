/*
 * Describes the create request to the object system, adding object type, room and initial
 * properties to its base.
 */
#include "client/replica/message/ReplicaCreateMessage.h"

namespace nolva::client::replica::message
{

// A field added to the class stays undescribed until it gets a Property line here.
void ReplicaCreateMessage::Describe(net::object::ClassDescription<ReplicaCreateMessage>& description)
{
    description.DisplayName("ReplicaCreateMessage")
        .Base<core::message::ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.replica.message.ReplicaCreateMessage")
        .Property("m_objectType", &ReplicaCreateMessage::m_objectType)
        .Property("m_roomId", &ReplicaCreateMessage::m_roomId)
        .Property("m_properties", &ReplicaCreateMessage::m_properties);
}

} // namespace nolva::client::replica::message
