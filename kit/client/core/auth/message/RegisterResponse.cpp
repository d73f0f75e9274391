/*
 * Describes the registration answer to the object model: it hangs off the response base directly,
 * not off LoginResponse, and so lists its own m_uid.
 */
#include "client/core/auth/message/RegisterResponse.h"

namespace nolva::client::core::auth::message
{

void RegisterResponse::Describe(net::object::ClassDescription<RegisterResponse>& description)
{
    description.DisplayName("RegisterResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.core.auth.message.RegisterResponse")
        .Property("m_uid", &RegisterResponse::m_uid);
}

} // namespace nolva::client::core::auth::message
