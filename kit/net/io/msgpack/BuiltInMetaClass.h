// The built-in class that an object header's type tag stands for, kept apart from the decoder so that it
// alone depends on the concrete number and wrapper classes.
#pragma once

#include <cstdint>

namespace nolva::net::object
{
class MetaClass;
}

namespace nolva::net::io::msgpack
{

// The process-wide metaclass for tags 1-14 and 16-20; null for every other tag.
const object::MetaClass* BuiltInMetaClass(std::int32_t typeTag);

} // namespace nolva::net::io::msgpack
