// Base of the generic messages, whose payload classes are type parameters: m_parameterClasses holds the
// metaclass of each, one slot per type parameter. The slots travel as class ids in the object header of a
// generic object, never among the property values.
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>
#include <vector>

namespace nolva::client::core::message
{

class ParameterMessage : public net::object::Object
{
    NOLVA_OBJECT(ParameterMessage)

public:
    // One empty slot, which the object stream fills from the header it reads.
    ParameterMessage() : ParameterMessage(1) {}
    // count empty slots; a negative count gives none.
    explicit ParameterMessage(std::int32_t count);
    // One slot holding the class.
    explicit ParameterMessage(const net::object::MetaClass* parameterClass);

    std::vector<const net::object::MetaClass*> m_parameterClasses;
};

} // namespace nolva::client::core::message
