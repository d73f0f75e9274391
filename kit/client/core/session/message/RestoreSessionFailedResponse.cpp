/*
 * Describes the refused restore to the object model as a failure message without properties of its
 * own.
 */
#include "client/core/session/message/RestoreSessionFailedResponse.h"

namespace nolva::client::core::session::message
{

void RestoreSessionFailedResponse::Describe(
    net::object::ClassDescription<RestoreSessionFailedResponse>& description)
{
    // Written out in full, so moving the C++ class leaves the wire name unchanged.
    description.DisplayName("RestoreSessionFailedResponse")
        .Base<core::message::DefaultFailureMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.RestoreSessionFailedResponse");
}

} // namespace nolva::client::core::session::message
