/*
 * Describes the set request: one record's primary key and the properties to change; both are
 * filled in after construction, which takes the model class alone.
 */
#include "client/core/message/SetMessage.h"

namespace nolva::client::core::message
{

void SetMessage::Describe(net::object::ClassDescription<SetMessage>& description)
{
    description.DisplayName("SetMessage")
        .Base<ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.core.message.SetMessage")
        .Property("m_primaryKey", &SetMessage::m_primaryKey)
        .Property("m_properties", &SetMessage::m_properties);
}

} // namespace nolva::client::core::message
