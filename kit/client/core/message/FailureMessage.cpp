/*
 * Gives the failure interface a wire name; its implementing classes describe the id and code
 * themselves.
 */
#include "client/core/message/FailureMessage.h"

namespace nolva::client::core::message
{

void FailureMessage::Describe(net::object::ClassDescription<FailureMessage>& description)
{
    description.DisplayName("FailureMessage").WireName("kestrune.nolva.server.core.message.FailureMessage");
}

} // namespace nolva::client::core::message
