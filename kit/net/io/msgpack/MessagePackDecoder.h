// The MessagePack reader under all deserialization. A read of the wrong kind fails and leaves the value
// pending; counts and lengths are checked against the bytes left before anyone allocates for them.
// One decoder per message; it does not own its stream and is not used further after a failed read. Each read
// looks at the pending format first and consumes nothing when the kind does not fit. The frequent reads are
// inline, for the object stream calls them by their qualified names when the decoder is exactly this class.
#pragma once

#include "net/io/Decoder.h"
#include "net/io/msgpack/BuiltInMetaClass.h"
#include "net/io/msgpack/MessagePackReader.h"
#include "net/object/MetaClassRegistry.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace nolva::net::stream
{
class Stream;
}

namespace nolva::net::io::msgpack
{

namespace detail
{

// Type tag of each format class, in FormatClass order.
inline constexpr std::int32_t kTypeTags[] = {
    0, -1, 1,  1,  14, 14, 14, 15, 15, 15, 10, 11, 6,  7, 8, 9,  2,  3,  4,
    5, 15, 15, 15, 15, 15, 13, 13, 13, 16, 16, 19, 19, 2, 2, 19, 16, 13,
};
static_assert(sizeof(kTypeTags) / sizeof(kTypeTags[0]) == kFormatFixStr + 1);

constexpr std::uint64_t Widen(std::int64_t value) { return static_cast<std::uint64_t>(value); }

// Object header data is at most this long; the class id is its bytes taken big-endian.
inline constexpr std::size_t kMaxObjectHeaderData = 4;

inline std::uint32_t BigEndian32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

inline std::uint64_t BigEndian64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(BigEndian32(p)) << 32 | BigEndian32(p + 4);
}

// An integer of any form taken whole from `available` bytes in place, sign- or zero-extended to 64 bits.
// Returns its size, or 0 when the bytes hold another form or only part of one.
inline std::size_t ParseInteger(const unsigned char* p, std::size_t available, std::uint64_t& value)
{
    if (available == 0)
    {
        return 0;
    }
    const unsigned byte = p[0];
    if (byte <= 0x7f)
    {
        value = byte;
        return 1;
    }
    if (byte >= 0xe0)
    {
        value = Widen(static_cast<std::int8_t>(byte));
        return 1;
    }
    // cc-cf are uint8 to uint64, d0-d3 int8 to int64: 1, 2, 4 or 8 bytes follow.
    if (byte < 0xcc || byte > 0xd3)
    {
        return 0;
    }
    const std::size_t n = std::size_t{1} << ((byte - 0xcc) & 3U);
    if (n >= available)
    {
        return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 1; i <= n; ++i)
    {
        v = (v << 8) | p[i];
    }
    if (byte >= 0xd0 && n < 8)
    {
        // Sign-extends from the top bit of the n bytes.
        const std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
        v = (v ^ sign) - sign;
    }
    value = v;
    return n + 1;
}

// The other values the direct path takes whole from `available` bytes in place, in the forms the encoder
// writes. Each returns its size, or 0 (leaving the value) when the bytes hold another form or only part.
inline std::size_t ParseBool(const unsigned char* p, std::size_t available, bool& value)
{
    if (available == 0 || (p[0] | 1U) != 0xc3)
    {
        return 0;
    }
    value = p[0] == 0xc3;
    return 1;
}

// Taken bit for bit, so that no NaN payload is changed by a round trip through double.
inline std::size_t ParseFloat32(const unsigned char* p, std::size_t available, float& value)
{
    if (available < 5 || p[0] != 0xca)
    {
        return 0;
    }
    value = std::bit_cast<float>(BigEndian32(p + 1));
    return 5;
}

inline std::size_t ParseFloat64(const unsigned char* p, std::size_t available, double& value)
{
    if (available < 9 || p[0] != 0xcb)
    {
        return 0;
    }
    value = std::bit_cast<double>(BigEndian64(p + 1));
    return 9;
}

// A fixarray header; the count is not held against the bytes left.
inline std::size_t ParseFixArray(const unsigned char* p, std::size_t available, std::size_t& count)
{
    if (available == 0 || (p[0] & 0xf0U) != 0x90)
    {
        return 0;
    }
    count = p[0] & 0x0fU;
    return 1;
}

// The object header the encoder writes: fixext 4, tag and class id.
inline std::size_t ParseObjectHeader(const unsigned char* p, std::size_t available, std::int32_t& typeTag,
                                     std::int32_t& classId)
{
    if (available < 6 || p[0] != 0xd6)
    {
        return 0;
    }
    typeTag = static_cast<std::int8_t>(p[1]);
    classId = static_cast<std::int32_t>(BigEndian32(p + 2));
    return 6;
}

} // namespace detail

class MessagePackDecoder : public Decoder
{
public:
    MessagePackDecoder() = default;
    ~MessagePackDecoder() override = default;
    MessagePackDecoder(const MessagePackDecoder&) = delete;
    MessagePackDecoder& operator=(const MessagePackDecoder&) = delete;

    // Must be called before the first read; every read fails while there is no stream.
    void SetStream(stream::Stream* stream) { m_reader.SetStream(stream); }

    bool ReadNil() override;
    // Tag -1 for the unused format c1 (still a success); fails only when no byte can be read.
    bool GetNextType(std::int32_t& typeTag) override;
    // The same, leaving the byte unread where the stream holds it in place.
    bool PeekNextType(std::int32_t& typeTag);

    // For the object stream's direct path: the unread bytes of a growable stream while no value is pending
    // (else null), of which whole values may be taken with Consume; and the registered class of an id
    // (null, without a warning, when there is none).
    const unsigned char* InPlace(std::size_t& available) const { return m_reader.Direct(available); }
    void Consume(std::size_t n) { m_reader.Consume(n); }
    const object::MetaClass* LookUpClass(std::int32_t classId)
    {
        if (classId == m_lastClassId && m_lastClass != nullptr &&
            m_lastGeneration == object::MetaClassRegistry::Generation())
        {
            return m_lastClass;
        }
        return LookUpClassSlow(classId);
    }
    bool ReadBool(bool& value) override;
    // Every integer form is accepted and cut to the target's low bits.
    bool ReadInt8(std::uint8_t& value) override;
    bool ReadInt16(std::int16_t& value) override;
    bool ReadInt32(std::int32_t& value) override;
    bool ReadLong(std::int32_t& value) override;
    bool ReadInt64(std::int64_t& value) override;
    bool ReadFloat(float& value) override;
    bool ReadDouble(double& value) override;
    // Nil gives the empty string. The target is unchanged on failure.
    bool ReadString(std::string& value) override;
    // Fails for a string longer than size; a shorter one is followed by a terminating zero byte.
    bool ReadString(char* buffer, std::size_t size) override;
    // Nil gives length 0. The payload is then read with ReadBytes.
    bool ReadBytesBegin(std::size_t& length) override;
    // Exactly length bytes of the current payload; fails without reading for more than the payload holds.
    bool ReadBytes(void* destination, std::size_t length) override;
    bool ReadBytesEnd() override { return true; }
    // Nil (tag 0) or an ext header: the ext type is the tag, its data (at most 4 bytes) the big-endian class
    // id. Tag 0, and 15 or 21 with id 0, give no metaclass; 15 and 21 look the id up (unknown: a warning
    // and failure); the value tags give their built-in class; every other tag fails.
    bool ReadObjectBegin(const object::MetaClass*& metaClass, std::int32_t& typeTag) override;
    bool ReadObjectEnd() override { return true; }
    bool ReadPropertyBegin(std::int32_t, std::string&) override { return true; }
    bool ReadPropertyEnd(std::int32_t, std::string&) override { return true; }
    // Fails for a count above 2^31 - 1 or above the bytes left (each element takes at least one).
    bool ReadArrayBegin(std::int32_t& size) override;
    bool ReadArrayElementBegin(std::int32_t) override { return true; }
    bool ReadArrayElementEnd(std::int32_t) override { return true; }
    bool ReadArrayEnd() override { return true; }
    // Fails for a count above 2^31 - 1 or above half the bytes left (each entry takes at least two).
    bool ReadMapBegin(std::int32_t& size) override;
    bool ReadMapKeyBegin(std::int32_t) override { return true; }
    bool ReadMapKeyEnd(std::int32_t) override { return true; }
    bool ReadMapValueBegin(std::int32_t) override { return true; }
    bool ReadMapValueEnd(std::int32_t) override { return true; }
    bool ReadMapEnd() override { return true; }

    std::size_t Remaining() override { return m_reader.Available(); }

private:
    // Any integer form, sign- or zero-extended to 64 bits.
    bool ReadInteger(std::uint64_t& value);
    // The frequent reads take a whole value from a stream's bytes in place; these take it piece by piece
    // through the pending format byte, from any stream and whatever is missing.
    bool ReadNilSlow();
    bool ReadBoolSlow(bool& value);
    bool ReadIntegerSlow(std::uint64_t& value);
    bool ReadFloatSlow(float& value);
    bool ReadDoubleSlow(double& value);
    bool ReadStringSlow(std::string& value);
    bool ReadObjectBeginSlow(const object::MetaClass*& metaClass, std::int32_t& typeTag);
    bool ReadArrayBeginSlow(std::int32_t& size);
    bool ReadMapBeginSlow(std::int32_t& size);
    // Consumes a string header; the payload length stays to be read.
    bool ReadStringHeader(std::size_t& length);
    bool ReadCount(std::uint32_t shortClass, std::uint32_t form16, std::uint32_t form32,
                   std::uint64_t& count);
    // The registered class of an id, or null after a warning. Objects of one class come in runs: the last
    // class found is remembered for as long as the registry stays as it was.
    const object::MetaClass* FindClass(std::int32_t classId)
    {
        const object::MetaClass* metaClass = LookUpClass(classId);
        return metaClass != nullptr ? metaClass : WarnUnknownClass(classId);
    }
    const object::MetaClass* LookUpClassSlow(std::int32_t classId);
    // The class of an object header's tag and id, as ReadObjectBegin gives it.
    bool ResolveClass(std::int32_t typeTag, std::int32_t classId, const object::MetaClass*& metaClass)
    {
        metaClass = nullptr;
        if (typeTag == 0)
        {
            return true;
        }
        if (typeTag == 15 || typeTag == 21)
        {
            if (classId == 0)
            {
                return true;
            }
            metaClass = FindClass(classId);
            return metaClass != nullptr;
        }
        metaClass = BuiltInMetaClass(typeTag);
        return metaClass != nullptr;
    }
    static const object::MetaClass* WarnUnknownClass(std::int32_t classId);

    MessagePackReader m_reader;
    std::uint64_t m_lastGeneration = 0;
    std::int32_t m_lastClassId = 0;
    const object::MetaClass* m_lastClass = nullptr;
};

inline bool MessagePackDecoder::ReadNil()
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available); p != nullptr && available != 0 && p[0] == 0xc0)
    {
        m_reader.Consume(1);
        return true;
    }
    return ReadNilSlow();
}

inline bool MessagePackDecoder::PeekNextType(std::int32_t& typeTag)
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available); p != nullptr && available != 0)
    {
        typeTag = detail::kTypeTags[kFormats[p[0]].formatClass];
        return true;
    }
    return GetNextType(typeTag);
}

inline bool MessagePackDecoder::ReadBool(bool& value)
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available))
    {
        if (const std::size_t n = detail::ParseBool(p, available, value))
        {
            m_reader.Consume(n);
            return true;
        }
    }
    return ReadBoolSlow(value);
}

inline bool MessagePackDecoder::ReadInteger(std::uint64_t& value)
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available))
    {
        if (const std::size_t n = detail::ParseInteger(p, available, value))
        {
            m_reader.Consume(n);
            return true;
        }
    }
    return ReadIntegerSlow(value);
}

inline bool MessagePackDecoder::ReadFloat(float& value)
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available))
    {
        if (const std::size_t n = detail::ParseFloat32(p, available, value))
        {
            m_reader.Consume(n);
            return true;
        }
    }
    return ReadFloatSlow(value);
}

inline bool MessagePackDecoder::ReadDouble(double& value)
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available))
    {
        if (const std::size_t n = detail::ParseFloat64(p, available, value))
        {
            m_reader.Consume(n);
            return true;
        }
    }
    return ReadDoubleSlow(value);
}

inline bool MessagePackDecoder::ReadString(std::string& value)
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available); p != nullptr && available != 0)
    {
        std::size_t header = 0;
        std::size_t length = 0;
        if ((p[0] & 0xe0U) == 0xa0)
        {
            header = 1;
            length = p[0] & 0x1fU;
        }
        else if (p[0] == 0xd9 && available >= 2)
        {
            header = 2;
            length = p[1];
        }
        if (header != 0 && length <= available - header)
        {
            value.assign(reinterpret_cast<const char*>(p) + header, length);
            m_reader.Consume(header + length);
            return true;
        }
    }
    return ReadStringSlow(value);
}

inline bool MessagePackDecoder::ReadObjectBegin(const object::MetaClass*& metaClass, std::int32_t& typeTag)
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available))
    {
        std::int32_t classId = 0;
        if (const std::size_t n = detail::ParseObjectHeader(p, available, typeTag, classId))
        {
            m_reader.Consume(n);
            return ResolveClass(typeTag, classId, metaClass);
        }
    }
    return ReadObjectBeginSlow(metaClass, typeTag);
}

inline bool MessagePackDecoder::ReadArrayBegin(std::int32_t& size)
{
    std::size_t available = 0;
    std::size_t count = 0;
    if (const unsigned char* p = m_reader.Direct(available);
        p != nullptr && detail::ParseFixArray(p, available, count))
    {
        m_reader.Consume(1);
        // Each element takes a byte at least.
        if (count > available - 1)
        {
            NoteDecodeFailure(DecodeFailure::kCount);
            return false;
        }
        size = static_cast<std::int32_t>(count);
        return true;
    }
    return ReadArrayBeginSlow(size);
}

inline bool MessagePackDecoder::ReadMapBegin(std::int32_t& size)
{
    std::size_t available = 0;
    if (const unsigned char* p = m_reader.Direct(available);
        p != nullptr && available != 0 && (p[0] & 0xf0U) == 0x80)
    {
        const std::size_t count = p[0] & 0x0fU;
        m_reader.Consume(1);
        // Each entry takes two bytes at least.
        if (count > (available - 1) / 2)
        {
            NoteDecodeFailure(DecodeFailure::kCount);
            return false;
        }
        size = static_cast<std::int32_t>(count);
        return true;
    }
    return ReadMapBeginSlow(size);
}

inline bool MessagePackDecoder::GetNextType(std::int32_t& typeTag)
{
    if (!m_reader.Peek())
    {
        return false;
    }
    typeTag = detail::kTypeTags[m_reader.GetFormatClass()];
    return true;
}

inline bool MessagePackDecoder::ReadInt8(std::uint8_t& value)
{
    std::uint64_t v = 0;
    if (!ReadInteger(v))
    {
        return false;
    }
    value = static_cast<std::uint8_t>(v);
    return true;
}

inline bool MessagePackDecoder::ReadInt16(std::int16_t& value)
{
    std::uint64_t v = 0;
    if (!ReadInteger(v))
    {
        return false;
    }
    value = static_cast<std::int16_t>(v);
    return true;
}

inline bool MessagePackDecoder::ReadInt32(std::int32_t& value)
{
    std::uint64_t v = 0;
    if (!ReadInteger(v))
    {
        return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

inline bool MessagePackDecoder::ReadLong(std::int32_t& value) { return MessagePackDecoder::ReadInt32(value); }

inline bool MessagePackDecoder::ReadInt64(std::int64_t& value)
{
    std::uint64_t v = 0;
    if (!ReadInteger(v))
    {
        return false;
    }
    value = static_cast<std::int64_t>(v);
    return true;
}

} // namespace nolva::net::io::msgpack
