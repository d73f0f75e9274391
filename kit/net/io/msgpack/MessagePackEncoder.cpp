// Each operation packs its pieces through a packer over the adapter; the packer is only a reference to the
// adapter, so making one per call costs nothing.
#include "net/io/msgpack/MessagePackEncoder.h"

#include <bit>
#include <cstdint>

#include <msgpack/adaptor/check_container_size.hpp>
#include <msgpack/pack.hpp>

namespace nolva::net::io::msgpack
{

namespace
{

using Packer = ::msgpack::packer<StreamWriteAdapter>;

} // namespace

bool MessagePackEncoder::WriteNil()
{
    m_adapter.Begin();
    Packer(m_adapter).pack_nil();
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteBool(bool value)
{
    m_adapter.Begin();
    Packer packer(m_adapter);
    if (value)
    {
        packer.pack_true();
    }
    else
    {
        packer.pack_false();
    }
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteInt8(std::uint8_t value)
{
    // int8, uint8 and char alike travel as an unsigned byte: -1 becomes cc ff, not a negative fixint.
    m_adapter.Begin();
    Packer(m_adapter).pack_uint8(value);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteInt16(std::int16_t value)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_int16(value);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteInt32(std::int32_t value)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_int32(value);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteLong(std::int32_t value)
{
    return WriteInt32(value);
}

bool MessagePackEncoder::WriteInt64(std::int64_t value)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_int64(value);
    return m_adapter.IsOk();
}

// msgpack-c packs a float or double with an integral value as an integer; the wire keeps the real forms
// always, so these two pieces are made here.
bool MessagePackEncoder::WriteFloat(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const char piece[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24),
                           static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                           static_cast<char>(bits)};
    m_adapter.Begin();
    m_adapter.write(piece, sizeof(piece));
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    char piece[9];
    piece[0] = static_cast<char>(0xcb);
    for (int i = 0; i < 8; ++i)
    {
        piece[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
    }
    m_adapter.Begin();
    m_adapter.write(piece, sizeof(piece));
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteString(const std::string& value)
{
    const std::uint32_t length = ::msgpack::checked_get_container_size(value.size());
    return WriteString(value.data(), length);
}

bool MessagePackEncoder::WriteString(const char* data, std::uint32_t length)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_str(length).pack_str_body(data, length);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteBytes(const void* data, std::uint32_t length)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_bin(length).pack_bin_body(static_cast<const char*>(data), length);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteObjectBegin(std::int32_t typeTag, std::int32_t classId)
{
    const auto id = static_cast<std::uint32_t>(classId);
    const char body[4] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16),
                          static_cast<char>(id >> 8), static_cast<char>(id)};
    m_adapter.Begin();
    Packer(m_adapter)
        .pack_ext(sizeof(body), static_cast<std::int8_t>(typeTag))
        .pack_ext_body(body, sizeof(body));
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteArrayBegin(std::uint32_t size)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_array(size);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::WriteMapBegin(std::uint32_t size)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_map(size);
    return m_adapter.IsOk();
}

} // namespace nolva::net::io::msgpack
