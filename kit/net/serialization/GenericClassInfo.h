// Which classes are generic (carry an m_parameterClasses property) and how many of their own
// properties travel; computed once per class id and cached.
#pragma once

#include <cstdint>

namespace nolva::net::object
{
class MetaClass;
class Property;
} // namespace nolva::net::object

namespace nolva::net::serialization
{

struct GenericClassInfo
{
    // The m_parameterClasses property, or null when the class is not generic.
    const object::Property* parameterClasses = nullptr;
    // Byte offset of the subobject that declares it.
    std::int64_t parameterClassesOffset = 0;
    // The class's own properties that the stream carries.
    std::int32_t ownPropertyCount = 0;
};

GenericClassInfo GetParameterClassesProperty(const object::MetaClass* metaClass);
// The entry point: holds the cache's mutex around the whole lookup.
GenericClassInfo GetParameterClassesPropertyLocked(const object::MetaClass* metaClass);

} // namespace nolva::net::serialization
