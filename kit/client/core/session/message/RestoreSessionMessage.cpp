/*
 * Describes the restore request to the object model, with the session token as the one property it
 * adds to the request base.
 */
#include "client/core/session/message/RestoreSessionMessage.h"

namespace nolva::client::core::session::message
{

void RestoreSessionMessage::Describe(net::object::ClassDescription<RestoreSessionMessage>& description)
{
    // The token is bound by member pointer, so its type comes from the member.
    description.DisplayName("RestoreSessionMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.RestoreSessionMessage")
        .Property("m_sessionToken", &RestoreSessionMessage::m_sessionToken);
}

} // namespace nolva::client::core::session::message
