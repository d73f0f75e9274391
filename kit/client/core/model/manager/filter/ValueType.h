// The abstract type of a comparison's right operand: a Field (another field of the same record) or a
// Value (a constant). Its metaclass creates no instance.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

namespace nolva::client::core::model::manager::filter
{

class ValueType : public net::object::Object
{
    NOLVA_OBJECT(ValueType)

public:
    ~ValueType() override = default;

protected:
    ValueType() = default;
};

} // namespace nolva::client::core::model::manager::filter
