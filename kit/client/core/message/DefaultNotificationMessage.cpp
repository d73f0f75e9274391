/*
 * Describes the plain notification under its wire name as both an object and a notification; it
 * lists no property because the class holds no data.
 */
#include "client/core/message/DefaultNotificationMessage.h"

namespace nolva::client::core::message
{

void DefaultNotificationMessage::Describe(
    net::object::ClassDescription<DefaultNotificationMessage>& description)
{
    description.DisplayName("DefaultNotificationMessage")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.message.DefaultNotificationMessage")
        .Base<NotificationMessage>();
}

} // namespace nolva::client::core::message
