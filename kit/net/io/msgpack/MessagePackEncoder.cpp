// The writes into streams other than the growable one: each operation packs its pieces through a packer over
// the adapter; the packer is only a reference to the adapter, so making one per call costs nothing.
#include "net/io/msgpack/MessagePackEncoder.h"

#include <msgpack/pack.hpp>

namespace nolva::net::io::msgpack
{

namespace
{

using Packer = ::msgpack::packer<StreamWriteAdapter>;

} // namespace

// The Pack methods are the fallback the inline writes take when the adapter has no growable
// stream. Each one calls Begin, packs, then asks the adapter for the result, because the packer's
// calls return the packer itself and not a status.
bool MessagePackEncoder::PackNil()
{
    m_adapter.Begin();
    Packer(m_adapter).pack_nil();
    return m_adapter.IsOk();
}

bool MessagePackEncoder::PackBool(bool value)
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

// Packed as unsigned, matching the in-place form: 255 becomes cc ff.
bool MessagePackEncoder::PackInt8(std::uint8_t value)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_uint8(value);
    return m_adapter.IsOk();
}

// The width names the argument, not the output: 5 takes one byte, 300 becomes cd 01 2c.
bool MessagePackEncoder::PackInt16(std::int16_t value)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_int16(value);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::PackInt32(std::int32_t value)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_int32(value);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::PackInt64(std::int64_t value)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_int64(value);
    return m_adapter.IsOk();
}

// Header and body go out under one Begin, so the single IsOk answers for both.
bool MessagePackEncoder::PackString(const char* data, std::uint32_t length)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_str(length).pack_str_body(data, length);
    return m_adapter.IsOk();
}

// Unlike the other writes this has no in-place form, so growable streams come through here too.
// The bin header keeps raw bytes distinct from text: three bytes start with c4 03.
bool MessagePackEncoder::WriteBytes(const void* data, std::uint32_t length)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_bin(length).pack_bin_body(static_cast<const char*>(data), length);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::PackObjectBegin(std::int32_t typeTag, std::int32_t classId)
{
    // Unsigned, so that the shifts below work on the plain bits of a negative id: -1 gives ff ff
    // ff ff, 258 gives 00 00 01 02.
    const auto id = static_cast<std::uint32_t>(classId);
    const char body[4] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16),
                          static_cast<char>(id >> 8), static_cast<char>(id)};
    m_adapter.Begin();
    // A four-byte body selects the fixext 4 form, which has no length byte, giving the same six
    // bytes as PutObjectHeader.
    Packer(m_adapter)
        .pack_ext(sizeof(body), static_cast<std::int8_t>(typeTag))
        .pack_ext_body(body, sizeof(body));
    return m_adapter.IsOk();
}

bool MessagePackEncoder::PackArray(std::uint32_t size)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_array(size);
    return m_adapter.IsOk();
}

bool MessagePackEncoder::PackMap(std::uint32_t size)
{
    m_adapter.Begin();
    Packer(m_adapter).pack_map(size);
    return m_adapter.IsOk();
}

// Takes bytes already encoded by PutFloat or PutDouble and bypasses the packer, so 1.0f stays ca
// 3f 80 00 00.
bool MessagePackEncoder::PackPiece(const char* piece, std::size_t length)
{
    m_adapter.Begin();
    m_adapter.write(piece, length);
    return m_adapter.IsOk();
}

} // namespace nolva::net::io::msgpack
