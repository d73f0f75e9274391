/*
 * Describes the set-by request: a condition picks the records, where SetMessage has a primary key,
 * and the property map holds the new values.
 */
#include "client/core/message/SetByMessage.h"

namespace nolva::client::core::message
{

void SetByMessage::Describe(net::object::ClassDescription<SetByMessage>& description)
{
    description.DisplayName("SetByMessage")
        .Base<ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.core.message.SetByMessage")
        .Property("m_filter", &SetByMessage::m_filter)
        .Property("m_properties", &SetByMessage::m_properties);
}

} // namespace nolva::client::core::message
