/*
 * Registers the login refusal as a wire class over DefaultFailureMessage; it adds no property, so
 * its error code comes from that base.
 */
#include "client/core/auth/message/LoginFailedResponse.h"

namespace nolva::client::core::auth::message
{

void LoginFailedResponse::Describe(net::object::ClassDescription<LoginFailedResponse>& description)
{
    description.DisplayName("LoginFailedResponse")
        .Base<core::message::DefaultFailureMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.LoginFailedResponse");
}

} // namespace nolva::client::core::auth::message
