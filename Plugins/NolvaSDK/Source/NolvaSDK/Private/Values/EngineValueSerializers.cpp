// The single engine values on the wire.
#include "Values/EngineValueSerializers.h"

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

} // namespace

bool WriteFString(io::Encoder& encoder, const FString& value)
{
    const FTCHARToUTF8 converted(*value, value.Len());
    // Up to the first NUL: an embedded NUL ends the text on the wire.
    return encoder.WriteString(std::string(converted.Get()));
}

bool ReadFString(io::Decoder& decoder, FString& target)
{
    std::string bytes;
    const bool ok = decoder.ReadString(bytes);
    target = FromUtf8(ok ? bytes : std::string());
    return ok;
}

#define NOLVA_THREE_COMPONENT_SERIALIZER(Type)                                                               \
    bool DynamicSerializerImpl<Type>::Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) \
    {                                                                                                        \
        return SerializeThree<Type>(encoder, value);                                                         \
    }                                                                                                        \
    bool DynamicSerializerImpl<Type>::Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value)   \
    {                                                                                                        \
        return DeserializeThree<Type>(decoder, value);                                                       \
    }

NOLVA_THREE_COMPONENT_SERIALIZER(FVector3f)
NOLVA_THREE_COMPONENT_SERIALIZER(FRotator3f)
NOLVA_THREE_COMPONENT_SERIALIZER(FVector)
NOLVA_THREE_COMPONENT_SERIALIZER(FRotator)
#undef NOLVA_THREE_COMPONENT_SERIALIZER

bool DynamicSerializerImpl<FString>::Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value)
{
    return WriteFString(encoder, *static_cast<const FString*>(value));
}
bool DynamicSerializerImpl<FString>::Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value)
{
    return ReadFString(decoder, EngineTarget<FString>(value));
}

bool DynamicSerializerImpl<FText>::Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value)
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
bool DynamicSerializerImpl<FNolvaNetworkId>::Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value)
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
