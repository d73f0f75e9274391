/*
 * Describes the notification base with two metaclass bases, ParameterMessage and
 * NotificationMessage; it adds no property, having no field of its own.
 */
#include "client/core/message/ParameterNotificationMessage.h"

namespace nolva::client::core::message
{

void ParameterNotificationMessage::Describe(
    net::object::ClassDescription<ParameterNotificationMessage>& description)
{
    description.DisplayName("ParameterNotificationMessage")
        .Base<ParameterMessage>()
        .WireName("kestrune.nolva.server.core.message.ParameterNotificationMessage")
        .Base<NotificationMessage>();
}

} // namespace nolva::client::core::message
