/*
 * Describes the user id and password credentials to the object model: both strings are registered
 * as properties on top of the Credentials base.
 */
#include "client/core/auth/IdPasswordCredentials.h"

namespace nolva::client::core::auth
{

void IdPasswordCredentials::Describe(net::object::ClassDescription<IdPasswordCredentials>& description)
{
    description.DisplayName("IdPasswordCredentials")
        .Base<Credentials>()
        .WireName("kestrune.nolva.server.core.auth.IdPasswordCredentials")
        .Property("m_userId", &IdPasswordCredentials::m_userId)
        .Property("m_password", &IdPasswordCredentials::m_password);
}

} // namespace nolva::client::core::auth
