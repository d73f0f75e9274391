/*
 * Describes the registration request to the object model, with the registration details as a
 * nested object held by shared pointer, null until one is set.
 */
#include "client/core/auth/message/RegisterMessage.h"

namespace nolva::client::core::auth::message
{

void RegisterMessage::Describe(net::object::ClassDescription<RegisterMessage>& description)
{
    description.DisplayName("RegisterMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.RegisterMessage")
        .Property("m_registrationDetails", &RegisterMessage::m_registrationDetails);
}

} // namespace nolva::client::core::auth::message
