/*
 * Describes the failed create answer to the object system under its wire name, adding no property
 * to its base class.
 */
#include "client/core/message/CreateFailedResponse.h"

namespace nolva::client::core::message
{

void CreateFailedResponse::Describe(net::object::ClassDescription<CreateFailedResponse>& description)
{
    description.DisplayName("CreateFailedResponse")
        .Base<ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.core.message.CreateFailedResponse");
}

} // namespace nolva::client::core::message
