/*
 * Describes the restore answer, adding the identifier that SessionClient copies into its session
 * data.
 */
#include "client/core/session/message/RestoreSessionResponse.h"

namespace nolva::client::core::session::message
{

void RestoreSessionResponse::Describe(net::object::ClassDescription<RestoreSessionResponse>& description)
{
    // The "m_" prefix matters to FindPropertyByName, which tries "uid" first and then "m_uid".
    description.DisplayName("RestoreSessionResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.RestoreSessionResponse")
        .Property("m_uid", &RestoreSessionResponse::m_uid);
}

} // namespace nolva::client::core::session::message
