// Type tags: how a value is laid out in the object stream, carried as the ext type of an object header.
#pragma once

#include <cstdint>

namespace nolva::net::serialization
{

enum TypeTag : std::int32_t
{
    kTagNull = 0,
    kTagBool = 1,
    kTagInt8 = 2,
    kTagInt16 = 3,
    kTagInt32 = 4,
    kTagInt64 = 5,
    kTagUInt8 = 6,
    kTagUInt16 = 7,
    kTagUInt32 = 8,
    kTagUInt64 = 9,
    kTagFloat = 10,
    kTagDouble = 11,
    kTagChar = 12,
    kTagString = 13,
    kTagBytes = 14,
    kTagObject = 15,
    kTagVector = 16,
    kTagList = 17,
    kTagSet = 18,
    kTagMap = 19,
    kTagTime = 20,
    kTagGenericObject = 21,
};

} // namespace nolva::net::serialization

namespace nolva::net::object
{
class MetaClass;
}

namespace nolva::net::serialization
{

// The built-in class that a value tag stands for (1-14, 16-20), or null.
const object::MetaClass* BuiltInClassForTag(std::int32_t tag);

} // namespace nolva::net::serialization
