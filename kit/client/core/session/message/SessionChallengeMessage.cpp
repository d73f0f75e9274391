/*
 * Describes the challenge request to the object model as a request message that adds no
 * properties, under a wire name independent of its C++ namespace.
 */
#include "client/core/session/message/SessionChallengeMessage.h"

namespace nolva::client::core::session::message
{

void SessionChallengeMessage::Describe(net::object::ClassDescription<SessionChallengeMessage>& description)
{
    description.DisplayName("SessionChallengeMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.SessionChallengeMessage");
}

} // namespace nolva::client::core::session::message
