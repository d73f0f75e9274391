/*
 * Registers the abstract registration base with the object model directly under Object, with a
 * wire name and no properties.
 */
#include "client/core/auth/RegistrationDetails.h"

namespace nolva::client::core::auth
{

void RegistrationDetails::Describe(net::object::ClassDescription<RegistrationDetails>& description)
{
    description.DisplayName("RegistrationDetails")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.auth.RegistrationDetails");
}

} // namespace nolva::client::core::auth
