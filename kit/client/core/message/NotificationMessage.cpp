/*
 * Gives the notification marker its display and wire names; there is no base or property to list.
 */
#include "client/core/message/NotificationMessage.h"

namespace nolva::client::core::message
{

void NotificationMessage::Describe(net::object::ClassDescription<NotificationMessage>& description)
{
    description.DisplayName("NotificationMessage")
        .WireName("kestrune.nolva.server.core.message.NotificationMessage");
}

} // namespace nolva::client::core::message
