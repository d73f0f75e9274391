/*
 * Describes the failed registration to the object model with a wire name alone; it adds no
 * property, so its content is what the failure base describes.
 */
#include "client/core/auth/message/RegisterFailedResponse.h"

namespace nolva::client::core::auth::message
{

void RegisterFailedResponse::Describe(net::object::ClassDescription<RegisterFailedResponse>& description)
{
    description.DisplayName("RegisterFailedResponse")
        .Base<core::message::DefaultFailureMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.RegisterFailedResponse");
}

} // namespace nolva::client::core::auth::message
