// The value serializers of the engine arrays, maps and sets of engine values. A container has no header of
// its own beyond its MessagePack array or map header, which counts elements or pairs, not items; several-
// item elements (vectors, rotators, quaternions with W first) follow flat. Readers append to or merge into
// the target and keep what was complete before a failure. A count that is negative, or larger than the
// bytes left (one per element, two per pair), fails before anything is reserved or appended.
#pragma once

#include "Values/EngineValueSerializers.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/serialization/serializer/DynamicSerializerImpl.h"

#include <cstddef>
#include <optional>

namespace nolva::net::serialization::serializer
{

namespace engine_elements
{
// One key, value or element. Integers read any MessagePack integer and keep the low bits; floats read
// either width. All components of a several-item element are attempted.
bool Write(io::Encoder& encoder, unsigned char value);
bool Write(io::Encoder& encoder, int value);
bool Write(io::Encoder& encoder, float value);
bool Write(io::Encoder& encoder, bool value);
bool Write(io::Encoder& encoder, const FQuat4f& value);
bool Write(io::Encoder& encoder, const FQuat& value);
bool Write(io::Encoder& encoder, const FString& value);
bool Read(io::Decoder& decoder, unsigned char& value);
bool Read(io::Decoder& decoder, int& value);
bool Read(io::Decoder& decoder, float& value);
bool Read(io::Decoder& decoder, bool& value);
bool Read(io::Decoder& decoder, FQuat4f& value);
bool Read(io::Decoder& decoder, FQuat& value);
bool Read(io::Decoder& decoder, FString& value);

// An object whole (header, count, properties) or nil; reading creates the class the stream names, which
// must be an Object class (the object stream refuses plain metaclasses and abstract classes), and counts
// towards the object stream's depth limit.
inline bool Write(io::Encoder& encoder, const std::shared_ptr<object::Object>& value)
{
    return detail::WriteReference(encoder, value);
}
inline bool Read(io::Decoder& decoder, std::shared_ptr<object::Object>& value)
{
    return detail::ReadReference(decoder, value);
}

// Vectors and rotators use their single-value serializers.
template <class X>
requires(std::is_same_v<X, FVector3f> || std::is_same_v<X, FRotator3f> || std::is_same_v<X, FVector> ||
         std::is_same_v<X, FRotator>) bool Write(io::Encoder& encoder, const X& value)
{
    return DynamicSerializerImpl<X>().Serialize(encoder, nullptr, &value);
}
template <class X>
requires(std::is_same_v<X, FVector3f> || std::is_same_v<X, FRotator3f> || std::is_same_v<X, FVector> ||
         std::is_same_v<X, FRotator>) bool Read(io::Decoder& decoder, X& value)
{
    void* target = &value;
    return DynamicSerializerImpl<X>().Deserialize(decoder, nullptr, target);
}

// Arrays of vectors, rotators and quaternions: numbers only, written as one run where the encoder allows.
template <class E>
inline constexpr bool kNumberRunElement =
    object::engine_names::kIsOneOf<E, FVector3f, FRotator3f, FVector, FRotator, FQuat4f, FQuat>;

// The array header and every element's components, in place in one step, when the encoder is exactly the
// MessagePack encoder over a memory stream: the bytes the element-by-element path gives. False, with
// nothing written, for any other encoder, which then gets each value through its interface.
template <class E>
requires kNumberRunElement<E>
bool WriteNumberRun(io::Encoder& encoder, const E* elements, std::int32_t count);

// An array of strings, when the encoder is exactly the MessagePack encoder over a memory stream: the header
// and each short ASCII string in place, any other string through WriteFString. The result of the write, or
// nothing (and nothing written) for any other encoder.
std::optional<bool> WriteStringRun(io::Encoder& encoder, const FString* strings, std::int32_t count);

// Refuses a count that no stream of the bytes left could hold.
inline bool CountFits(io::Decoder& decoder, std::int32_t count, std::size_t bytesPerEntry)
{
    return count >= 0 && static_cast<std::size_t>(count) <= decoder.Remaining() / bytesPerEntry;
}

template <class X>
X& Target(void*& value)
{
    if (value == nullptr)
    {
        value = object::MetaClassT<X, 0>::GetInstance()->CreateInstance();
    }
    return *static_cast<X*>(value);
}

// Appends (arrays) or adds (sets) each element read, after making room for the count when NeedsRoom says so.
template <class E, class C, class NeedsRoom>
bool ReadElements(io::Decoder& decoder, C& target, NeedsRoom needsRoom)
{
    std::int32_t count = 0;
    if (!decoder.ReadArrayBegin(count) || !CountFits(decoder, count, 1))
    {
        return false;
    }
    if (needsRoom(count))
    {
        target.Reserve(count);
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        E element{};
        if (!Read(decoder, element))
        {
            return false;
        }
        target.Add(std::move(element));
    }
    return decoder.ReadArrayEnd();
}

// The elements read and written here (the arrays of wire objects, held by value, come with those classes).
template <class E>
inline constexpr bool kValueArrayElement =
    object::engine_names::kIsOneOf<E, unsigned char, int, float, bool, FQuat4f, FQuat, FRotator3f, FRotator,
                                   FVector3f, FVector, FString, std::shared_ptr<object::Object>>;
template <class V>
inline constexpr bool kValueMapValue =
    object::engine_names::kIsOneOf<V, unsigned char, int, float, FRotator3f, FRotator, FVector3f, FVector,
                                   FString, bool, std::shared_ptr<object::Object>>;
} // namespace engine_elements

template <class E>
requires engine_elements::kValueArrayElement<E>
class DynamicSerializerImpl<TArray<E>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        const TArray<E>& elements = *static_cast<const TArray<E>*>(value);
        if constexpr (engine_elements::kNumberRunElement<E>)
        {
            if (engine_elements::WriteNumberRun(encoder, elements.GetData(), elements.Num()))
            {
                return true;
            }
        }
        if constexpr (std::is_same_v<E, FString>)
        {
            if (const std::optional<bool> written =
                    engine_elements::WriteStringRun(encoder, elements.GetData(), elements.Num()))
            {
                return *written;
            }
        }
        return WriteElements(encoder, elements);
    }
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        TArray<E>& target = engine_elements::Target<TArray<E>>(value);
        return engine_elements::ReadElements<E>(decoder, target,
                                                [&](std::int32_t count) { return count > target.Max(); });
    }

    // Shared with the sets: the count, then each element in iteration order.
    template <class C>
    static bool WriteElements(io::Encoder& encoder, const C& container)
    {
        if (!encoder.WriteArrayBegin(static_cast<std::uint32_t>(container.Num())))
        {
            return false;
        }
        std::int32_t i = 0;
        for (const E& element : container)
        {
            if (!encoder.WriteArrayElementBegin(i) || !engine_elements::Write(encoder, element) ||
                !encoder.WriteArrayElementEnd(i))
            {
                return false;
            }
            ++i;
        }
        return encoder.WriteArrayEnd();
    }
};

template <class E>
requires object::engine_names::kSetElement<E>
class DynamicSerializerImpl<TSet<E>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        return DynamicSerializerImpl<TArray<E>>::WriteElements(encoder, *static_cast<const TSet<E>*>(value));
    }
    // An element equal to one present replaces it, so duplicates collapse.
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        TSet<E>& target = engine_elements::Target<TSet<E>>(value);
        return engine_elements::ReadElements<E>(decoder, target,
                                                [&](std::int32_t count) { return target.Num() < count; });
    }
};

template <class K, class V>
requires(object::engine_names::kMapKey<K>&&
             engine_elements::kValueMapValue<V>) class DynamicSerializerImpl<TMap<K, V>>
    : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        const TMap<K, V>& map = *static_cast<const TMap<K, V>*>(value);
        if (!encoder.WriteMapBegin(static_cast<std::uint32_t>(map.Num())))
        {
            return false;
        }
        std::int32_t j = 0;
        for (const auto& pair : map)
        {
            if (!encoder.WriteMapKeyBegin(j) || !engine_elements::Write(encoder, pair.Key) ||
                !encoder.WriteMapKeyEnd(j) || !encoder.WriteMapValueBegin(j) ||
                !engine_elements::Write(encoder, pair.Value) || !encoder.WriteMapValueEnd(j))
            {
                return false;
            }
            ++j;
        }
        return encoder.WriteMapEnd();
    }
    // A key equal to a present one replaces that pair, key and value, where it stands.
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        TMap<K, V>& target = engine_elements::Target<TMap<K, V>>(value);
        std::int32_t count = 0;
        if (!decoder.ReadMapBegin(count) || !engine_elements::CountFits(decoder, count, 2))
        {
            return false;
        }
        if (target.Num() < count)
        {
            target.Reserve(count);
        }
        for (std::int32_t j = 0; j < count; ++j)
        {
            K key{};
            V item{};
            if (!decoder.ReadMapKeyBegin(j) || !engine_elements::Read(decoder, key) ||
                !decoder.ReadMapKeyEnd(j) || !decoder.ReadMapValueBegin(j) ||
                !engine_elements::Read(decoder, item) || !decoder.ReadMapValueEnd(j))
            {
                return false;
            }
            target.Add(std::move(key), std::move(item));
        }
        return decoder.ReadMapEnd();
    }
};

} // namespace nolva::net::serialization::serializer
