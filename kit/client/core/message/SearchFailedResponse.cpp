/*
 * Describes the failed search answer as a ParameterFailureMessage under its own wire name; it adds
 * no property to those of the base.
 */
#include "client/core/message/SearchFailedResponse.h"

namespace nolva::client::core::message
{

void SearchFailedResponse::Describe(net::object::ClassDescription<SearchFailedResponse>& description)
{
    description.DisplayName("SearchFailedResponse")
        .Base<ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.core.message.SearchFailedResponse");
}

} // namespace nolva::client::core::message
