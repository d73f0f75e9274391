/*
 * Gives the request interface a display name and a wire name, with neither base nor property.
 */
#include "client/core/message/RequestMessage.h"

namespace nolva::client::core::message
{

void RequestMessage::Describe(net::object::ClassDescription<RequestMessage>& description)
{
    description.DisplayName("RequestMessage").WireName("kestrune.nolva.server.core.message.RequestMessage");
}

} // namespace nolva::client::core::message
