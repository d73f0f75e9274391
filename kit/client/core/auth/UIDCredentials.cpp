/*
 * Registers credentials that consist of one identifier; m_uid points to the UID base, so any
 * concrete kind can be held.
 */
#include "client/core/auth/UIDCredentials.h"

namespace nolva::client::core::auth
{

void UIDCredentials::Describe(net::object::ClassDescription<UIDCredentials>& description)
{
    description.DisplayName("UIDCredentials")
        .Base<Credentials>()
        .WireName("kestrune.nolva.server.core.auth.UIDCredentials")
        .Property("m_uid", &UIDCredentials::m_uid);
}

} // namespace nolva::client::core::auth
