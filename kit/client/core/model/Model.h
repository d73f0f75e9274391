// Abstract base of the records that the CRUD services keep on a server: every model has a primary key.
// Its metaclass creates no instance; models travel as objects of their concrete classes.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>

namespace nolva::client::core::model
{

class Model : public net::object::Object
{
    NOLVA_OBJECT(Model)

public:
    virtual std::int64_t GetPrimaryKey() const = 0;
    virtual void SetPrimaryKey(std::int64_t primaryKey) = 0;
};

} // namespace nolva::client::core::model
