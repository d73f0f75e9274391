// The keys, values and elements of the engine containers.
#include "Values/EngineContainerSerializers.h"

#include "Values/MessagePackInPlace.h"

namespace nolva::net::serialization::serializer::engine_elements
{

namespace
{

// Both integer reads go through this 64-bit read and narrow the result afterwards, so a number
// outside the target's range wraps there instead of being refused.
bool ReadInteger(io::Decoder& decoder, std::int64_t& value) { return decoder.ReadInt64(value); }

// W first, then X, Y, Z: the order of the quaternion wire objects' properties. All four are attempted.
template <class Q, class C>
bool WriteQuat(io::Encoder& encoder, const Q& q, bool (io::Encoder::*write)(C))
{
    // In the lines below the call stands left of && so that an earlier failure cannot
    // short-circuit it.
    bool ok = (encoder.*write)(q.W);
    ok = (encoder.*write)(q.X) && ok;
    ok = (encoder.*write)(q.Y) && ok;
    return (encoder.*write)(q.Z) && ok;
}

// Decodes straight into q in WriteQuat's order, without a temporary, so a false result can leave q
// partly overwritten.
template <class Q, class C>
bool ReadQuat(io::Decoder& decoder, Q& q, bool (io::Decoder::*read)(C&))
{
    bool ok = (decoder.*read)(q.W);
    ok = (decoder.*read)(q.X) && ok;
    ok = (decoder.*read)(q.Y) && ok;
    return (decoder.*read)(q.Z) && ok;
}

// The components in wire order: X, Y, Z; Pitch, Yaw, Roll; W, X, Y, Z.
template <class E, class Put>
constexpr void ForEachComponent(const E& e, Put put)
{
    if constexpr (requires { e.Pitch; })
    {
        put(e.Pitch), put(e.Yaw), put(e.Roll);
    }
    else if constexpr (requires { e.W; })
    {
        // Must be tested before the plain X, Y, Z case: a quaternion has those members too and
        // would lose its W there.
        put(e.W), put(e.X), put(e.Y), put(e.Z);
    }
    else
    {
        put(e.X), put(e.Y), put(e.Z);
    }
}

// What one element takes on the wire: a marker byte and the number per component.
template <class E>
constexpr std::size_t ElementBytes()
{
    std::size_t bytes = 0;
    // The lambda takes the component by value, so sizeof sees its own type: FQuat4f gives 4 * (1 +
    // 4) = 20 bytes, FQuat 4 * (1 + 8) = 36.
    ForEachComponent(E{}, [&bytes](auto component) { bytes += 1 + sizeof(component); });
    return bytes;
}

} // namespace

// False means only that the encoder offers no memory stream. Nothing has been written then, so the
// caller can still encode the elements another way.
template <class E>
requires kNumberRunElement<E>
bool WriteNumberRun(io::Encoder& encoder, const E* elements, std::int32_t count)
{
    stream::MemoryStream* memory = InPlaceMemory(encoder);
    if (memory == nullptr)
    {
        return false;
    }
    constexpr std::size_t kElementBytes = ElementBytes<E>();
    // One reservation covers the whole run, which is why the loop checks no space. 5 is the
    // longest array header, a marker and a 32-bit count; ten FQuat4f reserve 5 + 200 bytes. count
    // must not be negative, as the cast would make it huge.
    char* const start = memory->Prepare(5 + kElementBytes * static_cast<std::size_t>(count));
    char* p = start + io::msgpack::detail::PutArrayHeader(start, static_cast<std::uint32_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        ForEachComponent(elements[i], [&p](auto component) { p += PutNumber(p, component); });
    }
    // Commits what was really used, since a short array's header takes fewer than the 5 bytes
    // reserved.
    memory->Commit(static_cast<std::size_t>(p - start));
    return true;
}

// The template's body is visible only in this source file, so other files can link just these
// instantiations; a new element type needs its own line here.
template bool WriteNumberRun<FVector3f>(io::Encoder&, const FVector3f*, std::int32_t);
template bool WriteNumberRun<FRotator3f>(io::Encoder&, const FRotator3f*, std::int32_t);
template bool WriteNumberRun<FVector>(io::Encoder&, const FVector*, std::int32_t);
template bool WriteNumberRun<FRotator>(io::Encoder&, const FRotator*, std::int32_t);
template bool WriteNumberRun<FQuat4f>(io::Encoder&, const FQuat4f*, std::int32_t);
template bool WriteNumberRun<FQuat>(io::Encoder&, const FQuat*, std::int32_t);

// Null means nothing was written and another path may still encode the array. False comes after
// the header, and perhaps some strings, are in the stream, so the array cannot be started again.
std::optional<bool> WriteStringRun(io::Encoder& encoder, const FString* strings, std::int32_t count)
{
    stream::MemoryStream* memory = InPlaceMemory(encoder);
    if (memory == nullptr)
    {
        return std::nullopt;
    }
    // Committed before the loop because WriteFString appends through the encoder to the same
    // stream and must land behind the header.
    memory->Commit(
        io::msgpack::detail::PutArrayHeader(memory->Prepare(5), static_cast<std::uint32_t>(count)));
    for (std::int32_t i = 0; i < count; ++i)
    {
        // A refused in-place attempt commits nothing, so WriteFString starts at the same position.
        if (!WriteShortAsciiInPlace(*memory, strings[i]) && !WriteFString(encoder, strings[i]))
        {
            return false;
        }
    }
    return true;
}

bool Write(io::Encoder& encoder, unsigned char value) { return encoder.WriteInt8(value); }
bool Write(io::Encoder& encoder, int value) { return encoder.WriteInt32(value); }
bool Write(io::Encoder& encoder, float value) { return encoder.WriteFloat(value); }
bool Write(io::Encoder& encoder, bool value) { return encoder.WriteBool(value); }
bool Write(io::Encoder& encoder, const FQuat4f& value)
{
    return WriteQuat(encoder, value, &io::Encoder::WriteFloat);
}
bool Write(io::Encoder& encoder, const FQuat& value)
{
    return WriteQuat(encoder, value, &io::Encoder::WriteDouble);
}
bool Write(io::Encoder& encoder, const FString& value) { return WriteFString(encoder, value); }

bool Read(io::Decoder& decoder, unsigned char& value)
{
    std::int64_t v = 0;
    // A failed read leaves value as it was.
    if (!ReadInteger(decoder, v))
    {
        return false;
    }
    // For example, -56 becomes 200 and 300 becomes 44.
    value = static_cast<unsigned char>(v); // the low 8 bits
    return true;
}

bool Read(io::Decoder& decoder, int& value)
{
    std::int64_t v = 0;
    if (!ReadInteger(decoder, v))
    {
        return false;
    }
    // For example, 4294967295 becomes -1.
    value = static_cast<int>(static_cast<std::uint32_t>(v)); // the low 32 bits
    return true;
}

bool Read(io::Decoder& decoder, float& value) { return decoder.ReadFloat(value); }
bool Read(io::Decoder& decoder, bool& value) { return decoder.ReadBool(value); }
bool Read(io::Decoder& decoder, FQuat4f& value) { return ReadQuat(decoder, value, &io::Decoder::ReadFloat); }
bool Read(io::Decoder& decoder, FQuat& value) { return ReadQuat(decoder, value, &io::Decoder::ReadDouble); }
bool Read(io::Decoder& decoder, FString& value) { return ReadFString(decoder, value); }

} // namespace nolva::net::serialization::serializer::engine_elements
