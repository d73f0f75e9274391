/*
 * Puts metaclass pointers, object sets, vectors of 64-bit integers and vectors of metaclass
 * pointers on the object stream and reads them back. The overrides turn the untyped address into a
 * typed reference through detail::Source or detail::Target and ignore the metaclass argument,
 * since the specialization already fixes the type. A metaclass pointer is handled as a nested
 * object by Write and Read, which the metaclass vector reuses for its elements. The vectors send a
 * count, then each element between begin and end calls carrying its index, then the array end. The
 * first call that fails ends the operation with false.
 */
#include "net/serialization/serializer/DynamicSerializerImpl.h"

#include "net/object/MetaClassT.h"

namespace nolva::net::serialization::serializer
{

using object::MetaClass;

// The declared class is the class of metaclasses, not the class that the argument describes; the
// argument itself is the object written.
bool DynamicSerializerImpl<const MetaClass*>::Write(io::Encoder& encoder, const MetaClass* metaClass)
{
    return serialization::Serialize(encoder, object::MetaClassT<MetaClass>::GetInstance(), metaClass);
}

bool DynamicSerializerImpl<const MetaClass*>::Read(io::Decoder& decoder, const MetaClass*& metaClass)
{
    object::Object* object = nullptr;
    if (!serialization::Deserialize(decoder, object::MetaClassT<MetaClass>::GetInstance(), object))
    {
        return false;
    }
    // Assigned only after a successful read, so a failure leaves the caller's pointer as it was; a
    // null object gives a null metaclass.
    metaClass = static_cast<const MetaClass*>(object);
    return true;
}

bool DynamicSerializerImpl<const MetaClass*>::Serialize(io::Encoder& encoder, const MetaClass*,
                                                        const void* value)
{
    return Write(encoder, detail::Source<const MetaClass*>(value));
}

bool DynamicSerializerImpl<const MetaClass*>::Deserialize(io::Decoder& decoder, const MetaClass*,
                                                          void*& value)
{
    return Read(decoder, detail::Target<const MetaClass*>(value));
}

bool DynamicSerializerImpl<object::ObjectSet>::Serialize(io::Encoder& encoder, const MetaClass*,
                                                         const void* value)
{
    return detail::WriteReferences(encoder, detail::Source<object::ObjectSet>(value));
}

bool DynamicSerializerImpl<object::ObjectSet>::Deserialize(io::Decoder& decoder, const MetaClass*,
                                                           void*& value)
{
    // ReadSet empties the target before it reads the header, so a failed read loses the old
    // contents.
    return detail::ReadSet(decoder, detail::Target<object::ObjectSet>(value),
                           [&](object::ObjectPtr& element)
                           { return detail::ReadReference(decoder, element); });
}

bool DynamicSerializerImpl<std::vector<long long>>::Serialize(io::Encoder& encoder, const MetaClass*,
                                                              const void* value)
{
    const auto& elements = detail::Source<std::vector<long long>>(value);
    // The size check must come before the cast: 4294967296 elements would become a count of 0.
    if (!detail::FitsWire(elements.size()) ||
        !encoder.WriteArrayBegin(static_cast<std::uint32_t>(elements.size())))
    {
        return false;
    }
    std::int32_t i = 0;
    for (const long long element : elements)
    {
        if (!encoder.WriteArrayElementBegin(i) || !encoder.WriteInt64(element) ||
            !encoder.WriteArrayElementEnd(i))
        {
            return false;
        }
        ++i;
    }
    return encoder.WriteArrayEnd();
}

bool DynamicSerializerImpl<std::vector<long long>>::Deserialize(io::Decoder& decoder, const MetaClass*,
                                                                void*& value)
{
    auto& elements = detail::Target<std::vector<long long>>(value);
    std::int32_t count = 0;
    // The count is checked against the bytes left before anything is allocated: a header claiming
    // 1000000 elements with 10 bytes behind it fails here, with the old contents intact.
    if (!detail::ReadCount(decoder, count))
    {
        return false;
    }
    // From here the old contents are gone. If element 1 of 3 fails, the vector keeps element 0
    // followed by two zeros.
    elements.assign(static_cast<std::size_t>(count), 0);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // ReadInt64 fills a std::int64_t, which on some platforms is long and cannot bind to a
        // long long element, hence the local.
        std::int64_t element = 0;
        if (!decoder.ReadArrayElementBegin(i) || !decoder.ReadInt64(element) ||
            !decoder.ReadArrayElementEnd(i))
        {
            return false;
        }
        elements[static_cast<std::size_t>(i)] = element;
    }
    return decoder.ReadArrayEnd();
}

bool DynamicSerializerImpl<std::vector<const MetaClass*>>::Serialize(io::Encoder& encoder, const MetaClass*,
                                                                     const void* value)
{
    const auto& elements = detail::Source<std::vector<const MetaClass*>>(value);
    if (!detail::FitsWire(elements.size()) ||
        !encoder.WriteArrayBegin(static_cast<std::uint32_t>(elements.size())))
    {
        return false;
    }
    std::int32_t i = 0;
    for (const MetaClass* element : elements)
    {
        if (!encoder.WriteArrayElementBegin(i) ||
            !DynamicSerializerImpl<const MetaClass*>::Write(encoder, element) ||
            !encoder.WriteArrayElementEnd(i))
        {
            return false;
        }
        ++i;
    }
    return encoder.WriteArrayEnd();
}

bool DynamicSerializerImpl<std::vector<const MetaClass*>>::Deserialize(io::Decoder& decoder, const MetaClass*,
                                                                       void*& value)
{
    auto& elements = detail::Target<std::vector<const MetaClass*>>(value);
    std::int32_t count = 0;
    if (!detail::ReadCount(decoder, count))
    {
        return false;
    }
    elements.assign(static_cast<std::size_t>(count), nullptr);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Read stores straight into the slot and only on success, so a failed slot stays null. A
        // null element is accepted here, while ReadSet refuses one.
        if (!decoder.ReadArrayElementBegin(i) ||
            !DynamicSerializerImpl<const MetaClass*>::Read(decoder, elements[static_cast<std::size_t>(i)]) ||
            !decoder.ReadArrayElementEnd(i))
        {
            return false;
        }
    }
    return decoder.ReadArrayEnd();
}

} // namespace nolva::net::serialization::serializer
