/*
 * Describes the refused challenge as a failure message that adds no properties to its base.
 */
#include "client/core/session/message/SessionChallengeFailedResponse.h"

namespace nolva::client::core::session::message
{

void SessionChallengeFailedResponse::Describe(
    net::object::ClassDescription<SessionChallengeFailedResponse>& description)
{
    // The wire name says "server.core.auth" where the C++ namespace says "client::core::session";
    // neither follows the other.
    description.DisplayName("SessionChallengeFailedResponse")
        .Base<core::message::DefaultFailureMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.SessionChallengeFailedResponse");
}

} // namespace nolva::client::core::session::message
