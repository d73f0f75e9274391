/*
 * Gives the response interface a display name and a wire name, with neither a base nor a property.
 */
#include "client/core/message/ResponseMessage.h"

namespace nolva::client::core::message
{

void ResponseMessage::Describe(net::object::ClassDescription<ResponseMessage>& description)
{
    description.DisplayName("ResponseMessage").WireName("kestrune.nolva.server.core.message.ResponseMessage");
}

} // namespace nolva::client::core::message
