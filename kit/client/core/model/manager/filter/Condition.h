// The abstract root of every query condition: the tree that tells a server which stored records a search,
// count, set-by or delete-by request selects. Its metaclass creates no instance.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

namespace nolva::client::core::model::manager::filter
{

class Condition : public net::object::Object
{
    NOLVA_OBJECT(Condition)

public:
    ~Condition() override = default;

protected:
    // Not default-constructible from outside, so that the metaclass cannot create a bare Condition.
    Condition() = default;
};

} // namespace nolva::client::core::model::manager::filter
