// The value serializers: one specialization per member type that can travel. Numbers write their own
// width, strings go through the manager's converter, object references and containers nest objects
// through the manager.
#pragma once

#include "net/io/Decoder.h"
#include "net/io/Encoder.h"
#include "net/object/PointerValueComparator.h"
#include "net/object/TimePoint.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/serializer/DynamicSerializer.h"
#include "net/util/Clock.h"
#include "net/util/EncodingConverter.h"

#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace nolva::net::object
{
template <class T, int IsObject>
class MetaClassT;
template <class T, int ClassIdValue>
class WrapperObjectImpl;
class MetaClass;
} // namespace nolva::net::object

namespace nolva::net::serialization::serializer
{

namespace detail
{

// The value behind a value pointer, made first when the caller gave none.
template <class T>
T& Target(void*& value)
{
    if (value == nullptr)
    {
        value = new T();
    }
    return *static_cast<T*>(value);
}

template <class T>
const T& Source(const void* value)
{
    return *static_cast<const T*>(value);
}

template <class X>
const object::MetaClass* ClassOf()
{
    return object::MetaClassT<X, 1>::GetInstance();
}

// Writes the object a shared pointer holds, or a nil.
template <class X>
bool WriteReference(io::Encoder& encoder, const std::shared_ptr<X>& reference)
{
    const object::Object* object = reference.get();
    return Serialize(encoder, object != nullptr ? object->GetMetaClass() : ClassOf<X>(), object);
}

// Reads one nested object expecting X; a class that is not an X fails and leaves the reference as it was.
template <class X>
bool ReadReference(io::Decoder& decoder, std::shared_ptr<X>& reference)
{
    object::ObjectPtr object;
    if (!DeserializeShared(decoder, ClassOf<X>(), object))
    {
        return false;
    }
    if (object == nullptr)
    {
        reference.reset();
        return true;
    }
    if (!object->IsInstanceOf(ClassOf<X>()))
    {
        return false;
    }
    reference = std::static_pointer_cast<X>(std::move(object));
    return true;
}

inline bool FitsWire(std::size_t size) { return size <= std::numeric_limits<std::uint32_t>::max(); }

// Reads an array header whose count cannot outrun the bytes left (one byte per element at least). D is a
// decoder: the interface, or the MessagePack one called directly.
template <class D>
bool ReadCount(D& decoder, std::int32_t& count)
{
    return decoder.ReadArrayBegin(count) && count >= 0 &&
           static_cast<std::size_t>(count) <= decoder.Remaining();
}

template <class D>
bool ReadMapCount(D& decoder, std::int32_t& count)
{
    return decoder.ReadMapBegin(count) && count >= 0 &&
           static_cast<std::size_t>(count) <= decoder.Remaining() / 2;
}

// A string through the manager's converter, when it has one. E and D are coders, as for ReadCount.
template <class E>
bool WriteText(E& encoder, util::EncodingConverter* converter, const std::string& text)
{
    if (converter == nullptr)
    {
        return encoder.WriteString(text);
    }
    return encoder.WriteString(converter->ToUtf8(text.data(), text.size()));
}

template <class D>
bool ReadText(D& decoder, util::EncodingConverter* converter, std::string& text)
{
    if (converter == nullptr)
    {
        return decoder.ReadString(text);
    }
    std::string utf8;
    if (!decoder.ReadString(utf8))
    {
        return false;
    }
    text = converter->FromUtf8(utf8.data(), utf8.size());
    return true;
}

// The loops of the containers of objects, shared by these serializers and the manager's direct path. E and
// D are the encoder and decoder types; `write` and `read` handle one element, key or value.
template <class E, class Container, class Write>
bool WriteSequence(E& encoder, const Container& elements, Write&& write)
{
    if (!FitsWire(elements.size()) || !encoder.WriteArrayBegin(static_cast<std::uint32_t>(elements.size())))
    {
        return false;
    }
    std::int32_t i = 0;
    for (const auto& element : elements)
    {
        if (!encoder.WriteArrayElementBegin(i) || !write(element) || !encoder.WriteArrayElementEnd(i))
        {
            return false;
        }
        ++i;
    }
    return encoder.WriteArrayEnd();
}

template <class D, class X, class Read>
bool ReadVector(D& decoder, std::vector<std::shared_ptr<X>>& elements, Read&& read)
{
    std::int32_t count = 0;
    if (!ReadCount(decoder, count))
    {
        return false;
    }
    elements.clear();
    elements.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (!decoder.ReadArrayElementBegin(i) || !read(elements[static_cast<std::size_t>(i)]) ||
            !decoder.ReadArrayElementEnd(i))
        {
            return false;
        }
    }
    return decoder.ReadArrayEnd();
}

template <class D, class X, class Read>
bool ReadList(D& decoder, std::list<std::shared_ptr<X>>& elements, Read&& read)
{
    elements.clear();
    std::int32_t count = 0;
    if (!ReadCount(decoder, count))
    {
        // A nil reads as an empty list.
        return decoder.ReadNil();
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::shared_ptr<X> element;
        if (!decoder.ReadArrayElementBegin(i) || !read(element) || !decoder.ReadArrayElementEnd(i))
        {
            return false;
        }
        elements.push_back(std::move(element));
    }
    return decoder.ReadArrayEnd();
}

template <class D, class Read>
bool ReadSet(D& decoder, object::ObjectSet& elements, Read&& read)
{
    elements.clear();
    std::int32_t count = 0;
    if (!ReadCount(decoder, count))
    {
        return decoder.ReadNil();
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        object::ObjectPtr element;
        if (!decoder.ReadArrayElementBegin(i) || !read(element) || !decoder.ReadArrayElementEnd(i))
        {
            return false;
        }
        // The set orders through its elements, so an empty one cannot be stored.
        if (element == nullptr)
        {
            return false;
        }
        // Written in order: the end is the place to look first (an equal element is still dropped).
        elements.insert(elements.end(), std::move(element));
    }
    return decoder.ReadArrayEnd();
}

template <class E, class Map, class WriteKey, class WriteValue>
bool WriteEntries(E& encoder, const Map& entries, WriteKey&& writeKey, WriteValue&& writeValue)
{
    if (!FitsWire(entries.size()) || !encoder.WriteMapBegin(static_cast<std::uint32_t>(entries.size())))
    {
        return false;
    }
    std::int32_t i = 0;
    for (const auto& [key, object] : entries)
    {
        if (!encoder.WriteMapKeyBegin(i) || !writeKey(key) || !encoder.WriteMapKeyEnd(i) ||
            !encoder.WriteMapValueBegin(i) || !writeValue(object) || !encoder.WriteMapValueEnd(i))
        {
            return false;
        }
        ++i;
    }
    return encoder.WriteMapEnd();
}

template <class D, class Map, class ReadKey, class ReadValue>
bool ReadEntries(D& decoder, Map& entries, ReadKey&& readKey, ReadValue&& readValue)
{
    entries.clear();
    std::int32_t count = 0;
    if (!ReadMapCount(decoder, count))
    {
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        typename Map::key_type key{};
        typename Map::mapped_type object;
        if (!decoder.ReadMapKeyBegin(i) || !readKey(key) || !decoder.ReadMapKeyEnd(i) ||
            !decoder.ReadMapValueBegin(i) || !readValue(object) || !decoder.ReadMapValueEnd(i))
        {
            return false;
        }
        // An equal key already present keeps its entry. The writer sends keys in order, so the end is the
        // right place for the next one and saves a search from the root per entry.
        entries.emplace_hint(entries.end(), std::move(key), std::move(object));
    }
    return decoder.ReadMapEnd();
}

// An int-keyed object map whose keys are read whole: the 32-bit read keeps the low bits of a wider number,
// which would turn 2^32 into key 0, so a key outside the signed 32-bit range is refused. A nil in place of
// the map reads as an empty one; a repeated key keeps its first value.
template <class D, class ReadValue>
bool ReadWideKeyEntries(D& decoder, std::map<int, object::ObjectPtr>& entries, ReadValue&& readValue)
{
    // A failed nil read leaves the value pending for the map read.
    if (decoder.ReadNil())
    {
        entries.clear();
        return true;
    }
    return ReadEntries(
        decoder, entries,
        [&](int& key)
        {
            std::int64_t wide = 0;
            if (!decoder.ReadInt64(wide) || wide < std::numeric_limits<int>::min() ||
                wide > std::numeric_limits<int>::max())
            {
                return false;
            }
            key = static_cast<int>(wide);
            return true;
        },
        readValue);
}

// Writes a sequence of object references as one array.
template <class Container>
bool WriteReferences(io::Encoder& encoder, const Container& elements)
{
    return WriteSequence(encoder, elements,
                         [&](const auto& element) { return WriteReference(encoder, element); });
}

template <class T>
inline constexpr bool kIsWireNumber =
    std::is_arithmetic_v<T> && !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
    !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

// The number rules, shared by the number serializers and the manager's direct path. E and D are coders, as
// for ReadCount; T is bool, an integer width, float or double.
template <class E, class T>
bool WriteNumber(E& encoder, T value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        return encoder.WriteBool(value);
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        return encoder.WriteFloat(value);
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        return encoder.WriteDouble(value);
    }
    else if constexpr (std::is_same_v<T, long> || std::is_same_v<T, unsigned long>)
    {
        // The system's long is 32 bits wide: its low 32 bits travel.
        return encoder.WriteLong(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    }
    else if constexpr (sizeof(T) == 1)
    {
        return encoder.WriteInt8(static_cast<std::uint8_t>(value));
    }
    else if constexpr (sizeof(T) == 2)
    {
        return encoder.WriteInt16(static_cast<std::int16_t>(value));
    }
    else if constexpr (sizeof(T) == 4)
    {
        return encoder.WriteInt32(static_cast<std::int32_t>(value));
    }
    else
    {
        static_assert(sizeof(T) == 8);
        return encoder.WriteInt64(static_cast<std::int64_t>(value));
    }
}

template <class D, class T>
bool ReadNumber(D& decoder, T& target)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        return decoder.ReadBool(target);
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        return decoder.ReadFloat(target);
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        return decoder.ReadDouble(target);
    }
    else if constexpr (std::is_same_v<T, long> || std::is_same_v<T, unsigned long>)
    {
        std::int32_t v = 0;
        if (!decoder.ReadLong(v))
        {
            return false;
        }
        // Sign-extends for long, zero-extends for unsigned long.
        if constexpr (std::is_same_v<T, long>)
        {
            target = static_cast<long>(v);
        }
        else
        {
            target = static_cast<unsigned long>(static_cast<std::uint32_t>(v));
        }
        return true;
    }
    else
    {
        using Wire = std::conditional_t<
            sizeof(T) == 1, std::uint8_t,
            std::conditional_t<sizeof(T) == 2, std::int16_t,
                               std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>>>;
        Wire v = 0;
        bool ok = false;
        if constexpr (sizeof(T) == 1)
        {
            ok = decoder.ReadInt8(v);
        }
        else if constexpr (sizeof(T) == 2)
        {
            ok = decoder.ReadInt16(v);
        }
        else if constexpr (sizeof(T) == 4)
        {
            ok = decoder.ReadInt32(v);
        }
        else
        {
            ok = decoder.ReadInt64(v);
        }
        if (ok)
        {
            target = static_cast<T>(v);
        }
        return ok;
    }
}

} // namespace detail

// bool, the integer widths, float and double.
template <class T>
class DynamicSerializerImpl<T, std::enable_if_t<detail::kIsWireNumber<T>>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        return detail::WriteNumber(encoder, detail::Source<T>(value));
    }

    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        return detail::ReadNumber(decoder, detail::Target<T>(value));
    }
};

template <>
class DynamicSerializerImpl<std::string> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        return WriteString(encoder, detail::Source<std::string>(value));
    }
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        return ReadString(decoder, detail::Target<std::string>(value));
    }
};

template <>
class DynamicSerializerImpl<object::ByteArray> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        const auto& bytes = detail::Source<object::ByteArray>(value);
        return detail::FitsWire(bytes.size()) &&
               encoder.WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        auto& bytes = detail::Target<object::ByteArray>(value);
        std::size_t length = 0;
        if (!decoder.ReadBytesBegin(length) || length > decoder.Remaining())
        {
            return false;
        }
        bytes.assign(length, 0);
        if (length != 0 && !decoder.ReadBytes(bytes.data(), length))
        {
            return false;
        }
        return decoder.ReadBytesEnd();
    }
};

// Milliseconds on the wire, 100-ns ticks in memory.
template <>
class DynamicSerializerImpl<object::TimePoint> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        return encoder.WriteInt64(detail::Source<object::TimePoint>(value).time_since_epoch().count() /
                                  util::kTicksPerMillisecond);
    }
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        auto& time = detail::Target<object::TimePoint>(value);
        std::int64_t millis = 0;
        if (!decoder.ReadInt64(millis))
        {
            return false;
        }
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / util::kTicksPerMillisecond;
        constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / util::kTicksPerMillisecond;
        if (millis > kMax || millis < kMin)
        {
            return false;
        }
        time = object::TimePoint(object::Ticks(millis * util::kTicksPerMillisecond));
        return true;
    }
};

template <class X>
class DynamicSerializerImpl<std::shared_ptr<X>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        return detail::WriteReference(encoder, detail::Source<std::shared_ptr<X>>(value));
    }
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        return detail::ReadReference(decoder, detail::Target<std::shared_ptr<X>>(value));
    }
};

// A metaclass travels as an object of the class of metaclasses: its class id.
template <>
class DynamicSerializerImpl<const object::MetaClass*> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override;
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override;

    static bool Write(io::Encoder& encoder, const object::MetaClass* metaClass);
    static bool Read(io::Decoder& decoder, const object::MetaClass*& metaClass);
};

template <class X>
class DynamicSerializerImpl<std::vector<std::shared_ptr<X>>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        return detail::WriteReferences(encoder, detail::Source<std::vector<std::shared_ptr<X>>>(value));
    }
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        return detail::ReadVector(decoder, detail::Target<std::vector<std::shared_ptr<X>>>(value),
                                  [&](std::shared_ptr<X>& element)
                                  { return detail::ReadReference(decoder, element); });
    }
};

template <class X>
class DynamicSerializerImpl<std::list<std::shared_ptr<X>>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        return detail::WriteReferences(encoder, detail::Source<std::list<std::shared_ptr<X>>>(value));
    }
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        return detail::ReadList(decoder, detail::Target<std::list<std::shared_ptr<X>>>(value),
                                [&](std::shared_ptr<X>& element)
                                { return detail::ReadReference(decoder, element); });
    }
};

template <>
class DynamicSerializerImpl<object::ObjectSet> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override;
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override;
};

namespace detail
{

template <class Key>
bool WriteKey(io::Encoder& encoder, const Key& key)
{
    if constexpr (std::is_same_v<Key, std::string>)
    {
        return WriteString(encoder, key);
    }
    else if constexpr (std::is_same_v<Key, int>)
    {
        return encoder.WriteInt32(key);
    }
    else
    {
        return WriteReference(encoder, key);
    }
}

template <class Key>
bool ReadKey(io::Decoder& decoder, Key& key)
{
    if constexpr (std::is_same_v<Key, std::string>)
    {
        return ReadString(decoder, key);
    }
    else if constexpr (std::is_same_v<Key, int>)
    {
        return decoder.ReadInt32(key);
    }
    else
    {
        // The map orders its keys through them: an empty key cannot be stored.
        return ReadReference(decoder, key) && key != nullptr;
    }
}

} // namespace detail

// Maps from an object, a string or an int to an object.
template <class Key, class Compare>
class DynamicSerializerImpl<std::map<Key, object::ObjectPtr, Compare>> : public DynamicSerializer
{
public:
    using Map = std::map<Key, object::ObjectPtr, Compare>;

    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        return detail::WriteEntries(
            encoder, detail::Source<Map>(value),
            [&](const Key& key) { return detail::WriteKey(encoder, key); },
            [&](const object::ObjectPtr& object) { return detail::WriteReference(encoder, object); });
    }

    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        return detail::ReadEntries(
            decoder, detail::Target<Map>(value), [&](Key& key) { return detail::ReadKey(decoder, key); },
            [&](object::ObjectPtr& object) { return detail::ReadReference(decoder, object); });
    }
};

template <>
class DynamicSerializerImpl<std::vector<long long>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override;
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override;
};

template <>
class DynamicSerializerImpl<std::vector<const object::MetaClass*>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override;
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override;
};

// The object-vector and object-list wrappers held by value: written as nested objects, read in place.
template <class T, int ClassIdValue>
class DynamicSerializerImpl<object::WrapperObjectImpl<T, ClassIdValue>> : public DynamicSerializer
{
public:
    using Wrapper = object::WrapperObjectImpl<T, ClassIdValue>;

    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        const Wrapper& wrapper = detail::Source<Wrapper>(value);
        return serialization::Serialize(encoder, wrapper.GetMetaClass(), &wrapper);
    }
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        Wrapper& wrapper = detail::Target<Wrapper>(value);
        object::Object* object = &wrapper;
        if (!serialization::Deserialize(decoder, wrapper.GetMetaClass(), object))
        {
            return false;
        }
        if (object == nullptr)
        {
            wrapper.m_value = T{};
        }
        return true;
    }
};

} // namespace nolva::net::serialization::serializer
