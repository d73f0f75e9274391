// Tag to built-in class, in the order of the type tags.
#include "net/io/msgpack/BuiltInMetaClass.h"

#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

namespace nolva::net::io::msgpack
{

// MessagePackDecoder::ResolveClass asks here for tags other than 0, 15 and 21 and takes null as a
// refusal: a header with tag 13 yields the StringObject class, one with tag 30 fails the read.
const object::MetaClass* BuiltInMetaClass(std::int32_t typeTag)
{
    using object::MetaClassT;
    switch (typeTag)
    {
    // The numbers arrive as ext types in the encoded data and must agree with kTypeTags in the
    // decoder, where format ca (float32) maps to 10 as FloatNumber does here.
    case 1: return MetaClassT<object::BoolObject>::GetInstance();
    case 2: return MetaClassT<object::Int8Number>::GetInstance();
    case 3: return MetaClassT<object::Int16Number>::GetInstance();
    case 4: return MetaClassT<object::Int32Number>::GetInstance();
    case 5: return MetaClassT<object::Int64Number>::GetInstance();
    case 6: return MetaClassT<object::UInt8Number>::GetInstance();
    case 7: return MetaClassT<object::UInt16Number>::GetInstance();
    case 8: return MetaClassT<object::UInt32Number>::GetInstance();
    case 9: return MetaClassT<object::UInt64Number>::GetInstance();
    case 10: return MetaClassT<object::FloatNumber>::GetInstance();
    case 11: return MetaClassT<object::DoubleNumber>::GetInstance();
    case 12: return MetaClassT<object::CharObject>::GetInstance();
    case 13: return MetaClassT<object::StringObject>::GetInstance();
    case 14: return MetaClassT<object::ByteArrayObject>::GetInstance();
    // Tag 15 has no case because its class depends on the id in the header, which ResolveClass
    // looks up in the registry.
    case 16: return MetaClassT<object::ObjectVectorObject>::GetInstance();
    case 17: return MetaClassT<object::ObjectListObject>::GetInstance();
    case 18: return MetaClassT<object::ObjectSetObject>::GetInstance();
    case 19: return MetaClassT<object::ObjectMapObject>::GetInstance();
    case 20: return MetaClassT<object::TimePointObject>::GetInstance();
    default: return nullptr;
    }
}

} // namespace nolva::net::io::msgpack
