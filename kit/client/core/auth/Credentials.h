// Base of what a login proves identity with; abstract, so a stream naming it yields nothing.
// A wire class of the object model, written under its own class id.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

namespace nolva::client::core::auth
{

class Credentials : public net::object::Object
{
    NOLVA_OBJECT(Credentials)

public:
    ~Credentials() override = default;

protected:
    // Only subclasses have instances, so the metaclass creates none.
    Credentials() = default;
};

} // namespace nolva::client::core::auth
