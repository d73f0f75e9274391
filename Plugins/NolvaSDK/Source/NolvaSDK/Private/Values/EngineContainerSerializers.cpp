// The keys, values and elements of the engine containers.
#include "Values/EngineContainerSerializers.h"

namespace nolva::net::serialization::serializer::engine_elements
{

namespace
{

bool ReadInteger(io::Decoder& decoder, std::int64_t& value) { return decoder.ReadInt64(value); }

// W first, then X, Y, Z: the order of the quaternion wire objects' properties. All four are attempted.
template <class Q, class C>
bool WriteQuat(io::Encoder& encoder, const Q& q, bool (io::Encoder::*write)(C))
{
    bool ok = (encoder.*write)(q.W);
    ok = (encoder.*write)(q.X) && ok;
    ok = (encoder.*write)(q.Y) && ok;
    return (encoder.*write)(q.Z) && ok;
}

template <class Q, class C>
bool ReadQuat(io::Decoder& decoder, Q& q, bool (io::Decoder::*read)(C&))
{
    bool ok = (decoder.*read)(q.W);
    ok = (decoder.*read)(q.X) && ok;
    ok = (decoder.*read)(q.Y) && ok;
    return (decoder.*read)(q.Z) && ok;
}

} // namespace

bool Write(io::Encoder& encoder, unsigned char value) { return encoder.WriteInt8(value); }
bool Write(io::Encoder& encoder, int value) { return encoder.WriteInt32(value); }
bool Write(io::Encoder& encoder, float value) { return encoder.WriteFloat(value); }
bool Write(io::Encoder& encoder, bool value) { return encoder.WriteBool(value); }
bool Write(io::Encoder& encoder, const FQuat4f& value) { return WriteQuat(encoder, value, &io::Encoder::WriteFloat); }
bool Write(io::Encoder& encoder, const FQuat& value) { return WriteQuat(encoder, value, &io::Encoder::WriteDouble); }
bool Write(io::Encoder& encoder, const FString& value) { return WriteFString(encoder, value); }

bool Read(io::Decoder& decoder, unsigned char& value)
{
    std::int64_t v = 0;
    if (!ReadInteger(decoder, v))
    {
        return false;
    }
    value = static_cast<unsigned char>(v);  // the low 8 bits
    return true;
}

bool Read(io::Decoder& decoder, int& value)
{
    std::int64_t v = 0;
    if (!ReadInteger(decoder, v))
    {
        return false;
    }
    value = static_cast<int>(static_cast<std::uint32_t>(v));  // the low 32 bits
    return true;
}

bool Read(io::Decoder& decoder, float& value) { return decoder.ReadFloat(value); }
bool Read(io::Decoder& decoder, bool& value) { return decoder.ReadBool(value); }
bool Read(io::Decoder& decoder, FQuat4f& value) { return ReadQuat(decoder, value, &io::Decoder::ReadFloat); }
bool Read(io::Decoder& decoder, FQuat& value) { return ReadQuat(decoder, value, &io::Decoder::ReadDouble); }
bool Read(io::Decoder& decoder, FString& value) { return ReadFString(decoder, value); }

} // namespace nolva::net::serialization::serializer::engine_elements
