// The single engine values on the wire.
#include "Values/EngineValueSerializers.h"

#include "Values/MessagePackInPlace.h"
#include "net/object/MetaClassT.h"

#include <string>
#include <tuple>

FString FNolvaNetworkId::ToText(int64 Id) { return FString(std::to_string(Id).c_str()); }

namespace nolva::net::serialization::serializer
{

namespace
{

// A null target is made by the type's plain metaclass, as a peer's value may arrive without one.
template <class X>
X& EngineTarget(void*& value)
{
    if (value == nullptr)
    {
        value = object::MetaClassT<X, 0>::GetInstance()->CreateInstance();
    }
    return *static_cast<X*>(value);
}

bool WriteComponent(io::Encoder& encoder, float value) { return encoder.WriteFloat(value); }
bool WriteComponent(io::Encoder& encoder, double value) { return encoder.WriteDouble(value); }
bool ReadComponent(io::Decoder& decoder, float& value) { return decoder.ReadFloat(value); }
bool ReadComponent(io::Decoder& decoder, double& value) { return decoder.ReadDouble(value); }

// Every component is attempted; a component read stays stored even when a later one fails.
template <class C>
bool WriteThree(io::Encoder& encoder, C a, C b, C c)
{
    bool ok = WriteComponent(encoder, a);
    ok = WriteComponent(encoder, b) && ok;
    return WriteComponent(encoder, c) && ok;
}

template <class C>
bool ReadThree(io::Decoder& decoder, C& a, C& b, C& c)
{
    C value{};
    bool ok = ReadComponent(decoder, value);
    if (ok)
    {
        a = value;
    }
    const bool second = ReadComponent(decoder, value);
    if (second)
    {
        b = value;
    }
    const bool third = ReadComponent(decoder, value);
    if (third)
    {
        c = value;
    }
    return ok && second && third;
}

// The three components in wire order: X, Y, Z or Pitch, Yaw, Roll.
template <class T>
auto Components(T& v)
{
    if constexpr (requires { v.Pitch; })
    {
        return std::tie(v.Pitch, v.Yaw, v.Roll);
    }
    else
    {
        return std::tie(v.X, v.Y, v.Z);
    }
}

template <class X>
bool SerializeThree(io::Encoder& encoder, const void* value)
{
    const auto [a, b, c] = Components(*static_cast<const X*>(value));
    if (stream::MemoryStream* memory = InPlaceMemory(encoder))
    {
        char* const start = memory->Prepare(3 * 9);
        char* p = start;
        p += PutNumber(p, a);
        p += PutNumber(p, b);
        p += PutNumber(p, c);
        memory->Commit(static_cast<std::size_t>(p - start));
        return true;
    }
    return WriteThree(encoder, a, b, c);
}

template <class X>
bool DeserializeThree(io::Decoder& decoder, void*& value)
{
    auto [a, b, c] = Components(EngineTarget<X>(value));
    return ReadThree(decoder, a, b, c);
}

// UTF-8 up to its first NUL, as engine text.
FString FromUtf8(const std::string& bytes) { return FString(FUTF8ToTCHAR(bytes.c_str()).Get()); }

// The longest text that goes out or comes in without the engine's conversion.
constexpr int32 kShortText = 256;

// Copies the code units as bytes; true when all were ASCII and none NUL. Branch-free, so that it vectorizes:
// a NUL turns into 0xffff when one is taken, so one OR finds both NUL and what is not ASCII.
bool NarrowAscii(const TCHAR* chars, int32 length, char* out)
{
    TCHAR any = 0;
    for (int32 i = 0; i < length; ++i)
    {
        out[i] = static_cast<char>(chars[i]);
        any |= static_cast<TCHAR>(chars[i] | static_cast<TCHAR>(chars[i] - 1));
    }
    return any < 0x80;
}

// Short ASCII text without NUL, the common case, is converted on the stack: the same text as FromUtf8.
// False, with the target untouched, for anything else.
bool AssignShortAscii(const std::string& bytes, FString& target)
{
    const std::size_t length = bytes.size();
    if (length > static_cast<std::size_t>(kShortText))
    {
        return false;
    }
    // As on the way out: a NUL turns into 0xff when one is taken.
    unsigned char any = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        any |= static_cast<unsigned char>(byte | static_cast<unsigned char>(byte - 1));
    }
    if (any >= 0x80)
    {
        return false;
    }
    TCHAR wide[kShortText];
    for (std::size_t i = 0; i < length; ++i)
    {
        wide[i] = static_cast<TCHAR>(bytes[i]);
    }
    target = length == 0 ? FString() : FString(wide, static_cast<int32>(length));
    return true;
}

} // namespace

bool WriteShortAsciiInPlace(stream::MemoryStream& memory, const FString& value)
{
    const int32 length = value.Len();
    if (length > kShortText)
    {
        return false;
    }
    // Narrowed into the prepared bytes first; they count only once committed.
    const auto n = static_cast<std::uint32_t>(length);
    char* p = memory.Prepare(std::size_t{5} + n);
    const std::size_t header = io::msgpack::detail::PutHeader(p, n, 0xa0, 32, 0xd9, 0xda, 0xdb);
    if (!NarrowAscii(*value, length, p + header))
    {
        return false;
    }
    memory.Commit(header + n);
    return true;
}

bool WriteFString(io::Encoder& encoder, const FString& value)
{
    // Short ASCII text without NUL, the common case, is its own UTF-8: it goes out in place, or from the
    // stack, without a conversion buffer or a copy on the heap. What is not ASCII is converted below.
    const TCHAR* chars = *value;
    const int32 length = value.Len();
    if (length <= kShortText)
    {
        if (stream::MemoryStream* memory = InPlaceMemory(encoder))
        {
            if (WriteShortAsciiInPlace(*memory, value))
            {
                return true;
            }
        }
        else
        {
            char ascii[kShortText];
            if (NarrowAscii(chars, length, ascii))
            {
                return encoder.WriteString(ascii, static_cast<std::uint32_t>(length));
            }
        }
    }
    const FTCHARToUTF8 converted(chars, length);
    // Up to the first NUL: an embedded NUL ends the text on the wire.
    return encoder.WriteString(std::string(converted.Get()));
}

bool ReadFString(io::Decoder& decoder, FString& target)
{
    // One buffer per thread for the UTF-8 bytes, so that a string read costs only the engine string it
    // becomes; a large one is let go after use, so a peer cannot make a thread keep it.
    constexpr std::size_t kKeptBufferBytes = 4096;
    thread_local std::string bytes;
    const bool ok = decoder.ReadString(bytes);
    if (!ok)
    {
        bytes.clear();
    }
    if (!AssignShortAscii(bytes, target))
    {
        target = FromUtf8(bytes);
    }
    if (bytes.capacity() > kKeptBufferBytes)
    {
        std::string().swap(bytes);
    }
    return ok;
}

#define NOLVA_THREE_COMPONENT_SERIALIZER(Type)                                                               \
    bool DynamicSerializerImpl<Type>::Serialize(io::Encoder& encoder, const object::MetaClass*,              \
                                                const void* value)                                           \
    {                                                                                                        \
        return SerializeThree<Type>(encoder, value);                                                         \
    }                                                                                                        \
    bool DynamicSerializerImpl<Type>::Deserialize(io::Decoder& decoder, const object::MetaClass*,            \
                                                  void*& value)                                              \
    {                                                                                                        \
        return DeserializeThree<Type>(decoder, value);                                                       \
    }

NOLVA_THREE_COMPONENT_SERIALIZER(FVector3f)
NOLVA_THREE_COMPONENT_SERIALIZER(FRotator3f)
NOLVA_THREE_COMPONENT_SERIALIZER(FVector)
NOLVA_THREE_COMPONENT_SERIALIZER(FRotator)
#undef NOLVA_THREE_COMPONENT_SERIALIZER

bool DynamicSerializerImpl<FString>::Serialize(io::Encoder& encoder, const object::MetaClass*,
                                               const void* value)
{
    return WriteFString(encoder, *static_cast<const FString*>(value));
}
bool DynamicSerializerImpl<FString>::Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value)
{
    return ReadFString(decoder, EngineTarget<FString>(value));
}

bool DynamicSerializerImpl<FText>::Serialize(io::Encoder& encoder, const object::MetaClass*,
                                             const void* value)
{
    return WriteFString(encoder, static_cast<const FText*>(value)->ToString());
}
bool DynamicSerializerImpl<FText>::Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value)
{
    FText& target = EngineTarget<FText>(value);
    FString text;
    const bool ok = ReadFString(decoder, text);
    target = FText::FromString(std::move(text));
    return ok;
}

bool DynamicSerializerImpl<FNolvaNetworkId>::Serialize(io::Encoder& encoder, const object::MetaClass*,
                                                       const void* value)
{
    return encoder.WriteInt64(static_cast<const FNolvaNetworkId*>(value)->NumericId);
}
bool DynamicSerializerImpl<FNolvaNetworkId>::Deserialize(io::Decoder& decoder, const object::MetaClass*,
                                                         void*& value)
{
    FNolvaNetworkId& target = EngineTarget<FNolvaNetworkId>(value);
    std::int64_t id = -1;
    const bool ok = decoder.ReadInt64(id);
    if (!ok)
    {
        id = -1;
    }
    target.NumericId = id;
    target.StringId = FNolvaNetworkId::ToText(id);
    return ok;
}

} // namespace nolva::net::serialization::serializer
