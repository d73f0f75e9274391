/*
 * Describes the login notification to the object model: its server-side wire name and m_uid, the
 * one property it adds to the notification base.
 */
#include "client/core/auth/message/LoginNotification.h"

namespace nolva::client::core::auth::message
{

void LoginNotification::Describe(net::object::ClassDescription<LoginNotification>& description)
{
    description.DisplayName("LoginNotification")
        .Base<core::message::DefaultNotificationMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.LoginNotification")
        .Property("m_uid", &LoginNotification::m_uid);
}

} // namespace nolva::client::core::auth::message
