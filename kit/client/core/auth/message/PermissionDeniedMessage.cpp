/*
 * Describes the refusal to the object model, adding to the failure base the user's m_uid and
 * m_messageType, a plain pointer to a class description that starts out null.
 */
#include "client/core/auth/message/PermissionDeniedMessage.h"

namespace nolva::client::core::auth::message
{

void PermissionDeniedMessage::Describe(net::object::ClassDescription<PermissionDeniedMessage>& description)
{
    description.DisplayName("PermissionDeniedMessage")
        .Base<core::message::DefaultFailureMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.PermissionDeniedMessage")
        .Property("m_uid", &PermissionDeniedMessage::m_uid)
        .Property("m_messageType", &PermissionDeniedMessage::m_messageType);
}

} // namespace nolva::client::core::auth::message
