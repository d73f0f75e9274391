/*
 * Names the credentials base to the object model without a property of its own; the derived
 * classes add theirs.
 */
#include "client/core/auth/Credentials.h"

namespace nolva::client::core::auth
{

void Credentials::Describe(net::object::ClassDescription<Credentials>& description)
{
    description.DisplayName("Credentials")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.auth.Credentials");
}

} // namespace nolva::client::core::auth
