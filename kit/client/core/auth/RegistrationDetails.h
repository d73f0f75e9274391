// Base of the details of a registration; abstract, and nothing in the kit derives from it.
// A wire class of the object model, written under its own class id.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

namespace nolva::client::core::auth
{

class RegistrationDetails : public net::object::Object
{
    NOLVA_OBJECT(RegistrationDetails)

public:
    ~RegistrationDetails() override = default;

protected:
    // Only subclasses have instances, so the metaclass creates none.
    RegistrationDetails() = default;
};

} // namespace nolva::client::core::auth
