// A reader of the MessagePack heads that the devserver's raw body readers need (integers, array and map
// heads, nil, object headers), each read checking the bytes left, so that a hostile body cannot make a
// reader step past its end. Integers and object headers are taken in every form the kit's decoder takes
// (its own in-place parsers), so that a pre-check sees what the receiving decoder would see.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/ObjectHeaderParse.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace nolva::devserver
{

// Reads the MessagePack heads a request's own fields use; every read checks the bytes left.
class WireCursor
{
public:
    explicit WireCursor(std::span<const char> bytes)
        : m_data(reinterpret_cast<const std::uint8_t*>(bytes.data())), m_size(bytes.size())
    {
    }

    std::size_t Position() const { return m_at; }
    bool AtEnd() const { return m_at == m_size; }
    void MoveTo(std::size_t at) { m_at = at; }
    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

    // Any integer form, sign- or zero-extended to 64 bits, as the kit's decoder takes it.
    bool Bits(std::uint64_t& value)
    {
        const std::size_t n = net::io::msgpack::detail::ParseInteger(m_data + m_at, m_size - m_at, value);
        m_at += n;
        return n != 0;
    }
    // A value that fits: a uint 64 past the signed range is refused.
    bool Integer(std::int64_t& value)
    {
        const std::size_t at = m_at;
        std::uint64_t bits = 0;
        if (!Bits(bits) || (m_data[at] == 0xcf &&
                            bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
        {
            return false;
        }
        value = static_cast<std::int64_t>(bits);
        return true;
    }
    bool Int32(std::int32_t& value)
    {
        std::int64_t wide = 0;
        if (!Integer(wide) || wide < std::numeric_limits<std::int32_t>::min() ||
            wide > std::numeric_limits<std::int32_t>::max())
        {
            return false;
        }
        value = static_cast<std::int32_t>(wide);
        return true;
    }
    // Narrowed to the field as the kit's ReadInt32 and ReadInt64 do: every integer form, cut to its low bits.
    bool NarrowInt32(std::int32_t& value)
    {
        std::uint64_t bits = 0;
        return Bits(bits) && (value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)), true);
    }
    bool NarrowInt64(std::int64_t& value)
    {
        std::uint64_t bits = 0;
        return Bits(bits) && (value = static_cast<std::int64_t>(bits), true);
    }
    // fixarray, array 16, array 32 (or the map forms).
    bool Header(bool map, std::uint32_t& count)
    {
        std::uint8_t b = 0;
        if (!Byte(b))
        {
            return false;
        }
        const std::uint8_t fix = map ? 0x80 : 0x90;
        std::uint64_t raw = 0;
        if ((b & 0xf0) == fix)
        {
            count = b & 0x0f;
            return true;
        }
        if (b == (map ? 0xde : 0xdc) && Big(2, raw))
        {
            count = static_cast<std::uint32_t>(raw);
            return true;
        }
        if (b == (map ? 0xdf : 0xdd) && Big(4, raw))
        {
            count = static_cast<std::uint32_t>(raw);
            return true;
        }
        return false;
    }
    bool Nil()
    {
        if (m_at < m_size && m_data[m_at] == 0xc0)
        {
            ++m_at;
            return true;
        }
        return false;
    }
    // An object header in every form the kit's decoder takes (nil is tag 0); nothing is consumed on failure.
    bool ObjectHeader(std::int32_t& tag, std::int32_t& classId)
    {
        std::size_t n = 0;
        if (net::io::msgpack::detail::ParseAnyObjectHeader(m_data + m_at, m_size - m_at, tag, classId, n) !=
            net::io::msgpack::detail::HeaderParse::kRead)
        {
            return false;
        }
        m_at += n;
        return true;
    }

private:
    bool Byte(std::uint8_t& b)
    {
        if (m_at >= m_size)
        {
            return false;
        }
        b = m_data[m_at++];
        return true;
    }
    bool Big(std::size_t n, std::uint64_t& value)
    {
        if (m_size - m_at < n)
        {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            value = (value << 8) | m_data[m_at++];
        }
        return true;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace nolva::devserver
