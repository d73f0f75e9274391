// A stateless writer and reader of one kind of value; the property accessors and the serialization
// manager hand it the value's address and its declared metaclass.
#pragma once

namespace nolva::net::io
{
class Encoder;
class Decoder;
} // namespace nolva::net::io

namespace nolva::net::object
{
class MetaClass;
}

namespace nolva::net::serialization::serializer
{

class ObjectSerializer;

class DynamicSerializer
{
public:
    virtual ~DynamicSerializer() = default;
    virtual bool Serialize(io::Encoder& encoder, const object::MetaClass* metaClass, const void* value) = 0;
    // A null value asks the serializer to create one; the pointer then holds it.
    virtual bool Deserialize(io::Decoder& decoder, const object::MetaClass* metaClass, void*& value) = 0;
    // This serializer as an object serializer, or null. Asked for every object and base written or read,
    // where a dynamic_cast (a string compare of type names) costs more than the rest of the walk.
    virtual ObjectSerializer* AsObjectSerializer() { return nullptr; }
    // True for a map of int keys to objects that reads as detail::ReadWideKeyEntries does (its value being
    // a std::map<int, ObjectPtr>): the direct reader then reads it in place, without a call per value.
    virtual bool ReadsWideKeyEntries() const { return false; }
};

// The value serializer of T; each supported type has a specialization (DynamicSerializerImpl.h).
template <class T, class Enable = void>
class DynamicSerializerImpl;

} // namespace nolva::net::serialization::serializer
