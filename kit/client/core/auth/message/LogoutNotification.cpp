/*
 * Describes the logout notification to the object model; it has the same shape as the login one,
 * so the wire name tells the two apart.
 */
#include "client/core/auth/message/LogoutNotification.h"

namespace nolva::client::core::auth::message
{

void LogoutNotification::Describe(net::object::ClassDescription<LogoutNotification>& description)
{
    description.DisplayName("LogoutNotification")
        .Base<core::message::DefaultNotificationMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.LogoutNotification")
        .Property("m_uid", &LogoutNotification::m_uid);
}

} // namespace nolva::client::core::auth::message
