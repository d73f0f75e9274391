// The MessagePack writer: packs values and container headers with msgpack-c's packer straight into the
// stream, piece by piece; into a growable stream it stores the same bytes in place. One encoder per message;
// it does not own its stream. The operations are inline so that the object stream, which calls them by their
// qualified names when the encoder is exactly this class, pays no virtual call per value.
#pragma once

#include "net/io/Encoder.h"
#include "net/io/msgpack/StreamWriteAdapter.h"
#include "net/stream/MemoryStream.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include <msgpack/adaptor/check_container_size.hpp>

namespace nolva::net::stream
{
class Stream;
}

namespace nolva::net::io::msgpack
{

namespace detail
{

inline void Store16(char* p, std::uint16_t v)
{
    p[0] = static_cast<char>(v >> 8);
    p[1] = static_cast<char>(v);
}

inline void Store32(char* p, std::uint32_t v)
{
    Store16(p, static_cast<std::uint16_t>(v >> 16));
    Store16(p + 2, static_cast<std::uint16_t>(v));
}

inline void Store64(char* p, std::uint64_t v)
{
    Store32(p, static_cast<std::uint32_t>(v >> 32));
    Store32(p + 4, static_cast<std::uint32_t>(v));
}

// The form msgpack-c's packer gives an integer of any width (the shortest); up to 9 bytes. Returns the size.
inline std::size_t PutInteger(char* p, std::int64_t d)
{
    if (d < -(1LL << 5))
    {
        if (d < -(1LL << 15))
        {
            if (d < -(1LL << 31))
            {
                p[0] = static_cast<char>(0xd3);
                Store64(p + 1, static_cast<std::uint64_t>(d));
                return 9;
            }
            p[0] = static_cast<char>(0xd2);
            Store32(p + 1, static_cast<std::uint32_t>(d));
            return 5;
        }
        if (d < -(1LL << 7))
        {
            p[0] = static_cast<char>(0xd1);
            Store16(p + 1, static_cast<std::uint16_t>(d));
            return 3;
        }
        p[0] = static_cast<char>(0xd0);
        p[1] = static_cast<char>(d);
        return 2;
    }
    if (d < (1LL << 7))
    {
        p[0] = static_cast<char>(d);
        return 1;
    }
    if (d < (1LL << 8))
    {
        p[0] = static_cast<char>(0xcc);
        p[1] = static_cast<char>(d);
        return 2;
    }
    if (d < (1LL << 16))
    {
        p[0] = static_cast<char>(0xcd);
        Store16(p + 1, static_cast<std::uint16_t>(d));
        return 3;
    }
    if (d < (1LL << 32))
    {
        p[0] = static_cast<char>(0xce);
        Store32(p + 1, static_cast<std::uint32_t>(d));
        return 5;
    }
    p[0] = static_cast<char>(0xcf);
    Store64(p + 1, static_cast<std::uint64_t>(d));
    return 9;
}

inline std::size_t PutBool(char* p, bool value)
{
    p[0] = static_cast<char>(value ? 0xc3 : 0xc2);
    return 1;
}

// msgpack-c packs a float or double with an integral value as an integer; the wire keeps the real forms
// always, so these two are made here.
inline std::size_t PutFloat(char* p, float value)
{
    p[0] = static_cast<char>(0xca);
    Store32(p + 1, std::bit_cast<std::uint32_t>(value));
    return 5;
}

inline std::size_t PutDouble(char* p, double value)
{
    p[0] = static_cast<char>(0xcb);
    Store64(p + 1, std::bit_cast<std::uint64_t>(value));
    return 9;
}

// Copies n bytes; up to 16 with two overlapping fixed-size moves instead of a call, since names, keys and
// short texts are most of the strings written.
inline void CopyBytes(char* destination, const char* source, std::size_t n)
{
    if (n > 16)
    {
        std::memcpy(destination, source, n);
    }
    else if (n >= 8)
    {
        std::memcpy(destination, source, 8);
        std::memcpy(destination + n - 8, source + n - 8, 8);
    }
    else if (n >= 4)
    {
        std::memcpy(destination, source, 4);
        std::memcpy(destination + n - 4, source + n - 4, 4);
    }
    else if (n != 0)
    {
        destination[0] = source[0];
        destination[n / 2] = source[n / 2];
        destination[n - 1] = source[n - 1];
    }
}

// An array, map or string header as the packer makes it: the fix form below `fixLimit`, else 8 (strings
// only), 16 or 32 bits. Up to 5 bytes.
inline std::size_t PutHeader(char* p, std::uint32_t n, unsigned fix, std::uint32_t fixLimit, int form8,
                             unsigned form16, unsigned form32)
{
    if (n < fixLimit)
    {
        p[0] = static_cast<char>(fix | n);
        return 1;
    }
    if (form8 >= 0 && n < 256)
    {
        p[0] = static_cast<char>(form8);
        p[1] = static_cast<char>(n);
        return 2;
    }
    if (n < 65536)
    {
        p[0] = static_cast<char>(form16);
        Store16(p + 1, static_cast<std::uint16_t>(n));
        return 3;
    }
    p[0] = static_cast<char>(form32);
    Store32(p + 1, n);
    return 5;
}

inline std::size_t PutArrayHeader(char* p, std::uint32_t n)
{
    return PutHeader(p, n, 0x90, 16, -1, 0xdc, 0xdd);
}

// fixext 4: the low 8 bits of the tag as the ext type, then the class id big-endian.
inline std::size_t PutObjectHeader(char* p, std::int32_t typeTag, std::int32_t classId)
{
    p[0] = static_cast<char>(0xd6);
    p[1] = static_cast<char>(typeTag);
    Store32(p + 2, static_cast<std::uint32_t>(classId));
    return 6;
}

} // namespace detail

class MessagePackEncoder : public Encoder
{
public:
    MessagePackEncoder() = default;
    ~MessagePackEncoder() override = default;
    MessagePackEncoder(const MessagePackEncoder&) = delete;
    MessagePackEncoder& operator=(const MessagePackEncoder&) = delete;

    // Must be called before the first write; every write fails while there is no stream.
    void SetStream(stream::Stream* stream) { m_adapter.SetStream(stream); }
    stream::Stream* GetStream() const { return m_adapter.GetStream(); }
    // The stream when it is a growable one (written in place), else null.
    stream::MemoryStream* GetMemoryStream() const { return m_adapter.GetMemory(); }

    bool WriteNil() override
    {
        if (stream::MemoryStream* memory = m_adapter.GetMemory())
        {
            memory->Append(static_cast<char>(0xc0));
            return true;
        }
        return PackNil();
    }
    bool WriteBool(bool value) override
    {
        if (stream::MemoryStream* memory = m_adapter.GetMemory())
        {
            memory->Commit(detail::PutBool(memory->Prepare(1), value));
            return true;
        }
        return PackBool(value);
    }
    // int8, uint8 and char alike travel as an unsigned byte: -1 becomes cc ff, not a negative fixint.
    bool WriteInt8(std::uint8_t value) override { return PutInteger(value) || PackInt8(value); }
    bool WriteInt16(std::int16_t value) override { return PutInteger(value) || PackInt16(value); }
    bool WriteInt32(std::int32_t value) override { return PutInteger(value) || PackInt32(value); }
    bool WriteLong(std::int32_t value) override { return MessagePackEncoder::WriteInt32(value); }
    bool WriteInt64(std::int64_t value) override { return PutInteger(value) || PackInt64(value); }
    bool WriteFloat(float value) override
    {
        char piece[5];
        return WritePiece(piece, detail::PutFloat(piece, value));
    }
    bool WriteDouble(double value) override
    {
        char piece[9];
        return WritePiece(piece, detail::PutDouble(piece, value));
    }
    // Throws msgpack::container_size_overflow, before writing anything, for more than 2^32 - 1 bytes.
    bool WriteString(const std::string& value) override
    {
        const std::uint32_t length = ::msgpack::checked_get_container_size(value.size());
        return MessagePackEncoder::WriteString(value.data(), length);
    }
    bool WriteString(const char* data, std::uint32_t length) override
    {
        if (stream::MemoryStream* memory = m_adapter.GetMemory())
        {
            char* p = memory->Prepare(std::size_t{5} + length);
            const std::size_t header = detail::PutHeader(p, length, 0xa0, 32, 0xd9, 0xda, 0xdb);
            detail::CopyBytes(p + header, data, length);
            memory->Commit(header + length);
            return true;
        }
        return PackString(data, length);
    }
    bool WriteBytes(const void* data, std::uint32_t length) override;
    bool WriteObjectBegin(std::int32_t typeTag, std::int32_t classId) override
    {
        if (stream::MemoryStream* memory = m_adapter.GetMemory())
        {
            memory->Commit(detail::PutObjectHeader(memory->Prepare(6), typeTag, classId));
            return true;
        }
        return PackObjectBegin(typeTag, classId);
    }
    bool WriteObjectEnd() override { return true; }
    bool WritePropertyBegin(std::int32_t, const object::Property*) override { return true; }
    bool WritePropertyEnd(std::int32_t, const object::Property*) override { return true; }
    bool WriteArrayBegin(std::uint32_t size) override
    {
        if (stream::MemoryStream* memory = m_adapter.GetMemory())
        {
            memory->Commit(detail::PutArrayHeader(memory->Prepare(5), size));
            return true;
        }
        return PackArray(size);
    }
    bool WriteArrayElementBegin(std::int32_t) override { return true; }
    bool WriteArrayElementEnd(std::int32_t) override { return true; }
    bool WriteArrayEnd() override { return true; }
    bool WriteMapBegin(std::uint32_t size) override
    {
        if (stream::MemoryStream* memory = m_adapter.GetMemory())
        {
            memory->Commit(detail::PutHeader(memory->Prepare(5), size, 0x80, 16, -1, 0xde, 0xdf));
            return true;
        }
        return PackMap(size);
    }
    bool WriteMapKeyBegin(std::int32_t) override { return true; }
    bool WriteMapKeyEnd(std::int32_t) override { return true; }
    bool WriteMapValueBegin(std::int32_t) override { return true; }
    bool WriteMapValueEnd(std::int32_t) override { return true; }
    bool WriteMapEnd() override { return true; }

private:
    // Into a growable stream: the integer stored in place. False for any other stream.
    bool PutInteger(std::int64_t value)
    {
        stream::MemoryStream* memory = m_adapter.GetMemory();
        if (memory == nullptr)
        {
            return false;
        }
        memory->Commit(detail::PutInteger(memory->Prepare(9), value));
        return true;
    }
    // One piece, whole or (for a stream that takes less) cut short and failed.
    bool WritePiece(const char* piece, std::size_t length)
    {
        if (stream::MemoryStream* memory = m_adapter.GetMemory())
        {
            std::memcpy(memory->Prepare(length), piece, length);
            memory->Commit(length);
            return true;
        }
        return PackPiece(piece, length);
    }

    // Through msgpack-c's packer and the adapter, for every other stream.
    bool PackNil();
    bool PackBool(bool value);
    bool PackInt8(std::uint8_t value);
    bool PackInt16(std::int16_t value);
    bool PackInt32(std::int32_t value);
    bool PackInt64(std::int64_t value);
    bool PackString(const char* data, std::uint32_t length);
    bool PackObjectBegin(std::int32_t typeTag, std::int32_t classId);
    bool PackArray(std::uint32_t size);
    bool PackMap(std::uint32_t size);
    bool PackPiece(const char* piece, std::size_t length);

    StreamWriteAdapter m_adapter;
};

} // namespace nolva::net::io::msgpack
