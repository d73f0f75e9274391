/*
 * Describes the client-made failure, which adds no property to the request id and error code
 * described by its base.
 */
#include "client/core/message/LocalFailureMessage.h"

namespace nolva::client::core::message
{

void LocalFailureMessage::Describe(net::object::ClassDescription<LocalFailureMessage>& description)
{
    description.DisplayName("LocalFailureMessage")
        .Base<DefaultFailureMessage>()
        .WireName("kestrune.nolva.server.core.message.LocalFailureMessage");
}

} // namespace nolva::client::core::message
