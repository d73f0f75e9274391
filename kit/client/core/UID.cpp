/*
 * Names the abstract base of the identifiers to the object model; it declares no property, leaving
 * the id to the concrete kinds.
 */
#include "client/core/UID.h"

namespace nolva::client::core
{

void UID::Describe(net::object::ClassDescription<UID>& description)
{
    description.DisplayName("UID").Base<net::object::Object>().WireName("kestrune.nolva.server.core.UID");
}

} // namespace nolva::client::core
