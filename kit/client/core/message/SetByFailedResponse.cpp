/*
 * Describes the failed set-by answer as a ParameterFailureMessage under its own wire name; unlike
 * SetFailedResponse it registers no primary key.
 */
#include "client/core/message/SetByFailedResponse.h"

namespace nolva::client::core::message
{

void SetByFailedResponse::Describe(net::object::ClassDescription<SetByFailedResponse>& description)
{
    description.DisplayName("SetByFailedResponse")
        .Base<ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.core.message.SetByFailedResponse");
}

} // namespace nolva::client::core::message
