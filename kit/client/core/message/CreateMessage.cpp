/*
 * Describes the create request to the object system: its base, its wire name and the property map
 * it adds.
 */
#include "client/core/message/CreateMessage.h"

namespace nolva::client::core::message
{

void CreateMessage::Describe(net::object::ClassDescription<CreateMessage>& description)
{
    description.DisplayName("CreateMessage")
        .Base<ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.core.message.CreateMessage")
        .Property("m_properties", &CreateMessage::m_properties);
}

} // namespace nolva::client::core::message
