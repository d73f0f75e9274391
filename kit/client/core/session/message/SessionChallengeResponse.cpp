/*
 * Describes the challenge answer to the object model, adding the nonce to what the response base
 * describes.
 */
#include "client/core/session/message/SessionChallengeResponse.h"

namespace nolva::client::core::session::message
{

void SessionChallengeResponse::Describe(net::object::ClassDescription<SessionChallengeResponse>& description)
{
    // Renaming the member leaves the property text as it is, since the two are given separately.
    description.DisplayName("SessionChallengeResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.SessionChallengeResponse")
        .Property("m_nonce", &SessionChallengeResponse::m_nonce);
}

} // namespace nolva::client::core::session::message
