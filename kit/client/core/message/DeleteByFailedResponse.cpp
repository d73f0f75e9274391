/*
 * Describes the failed delete-by answer, which adds no property to the request id and error code
 * described by its base.
 */
#include "client/core/message/DeleteByFailedResponse.h"

namespace nolva::client::core::message
{

void DeleteByFailedResponse::Describe(net::object::ClassDescription<DeleteByFailedResponse>& description)
{
    description.DisplayName("DeleteByFailedResponse")
        .Base<ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.core.message.DeleteByFailedResponse");
}

} // namespace nolva::client::core::message
