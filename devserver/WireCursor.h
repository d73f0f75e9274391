// A reader of the MessagePack heads that the devserver's raw body readers need (integers, array and map
// heads, nil, object headers), each read checking the bytes left, so that a hostile body cannot make a
// reader step past its end.
#pragma once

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
    // Keeps a pointer to the caller's bytes without copying them, so they must outlive the cursor.
    // They are read as unsigned, since a signed char would make heads such as 0xc0 negative.
    explicit WireCursor(std::span<const char> bytes)
        : m_data(reinterpret_cast<const std::uint8_t*>(bytes.data())), m_size(bytes.size())
    {
    }

    std::size_t Position() const { return m_at; }
    bool AtEnd() const { return m_at == m_size; }
    // Takes any position unchecked; Byte and Nil compare it with the size, so at or past the end
    // they read nothing.
    void MoveTo(std::size_t at) { m_at = at; }
    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

    // Accepts every MessagePack integer form, whatever width the sender chose. On failure value is
    // unchanged, but the bytes already read stay consumed, so a caller that wants to try another
    // type must save Position() first.
    bool Integer(std::int64_t& value)
    {
        std::uint8_t b = 0;
        if (!Byte(b))
        {
            return false;
        }
        if (b <= 0x7f || b >= 0xe0)
        {
            // The single-byte forms: 0x05 gives 5, 0xff gives -1 and 0xe0 gives -32.
            value = static_cast<std::int8_t>(b);
            return true;
        }
        std::uint64_t raw = 0;
        switch (b)
        {
        case 0xcc: return Big(1, raw) && (value = static_cast<std::int64_t>(raw), true);
        case 0xcd: return Big(2, raw) && (value = static_cast<std::int64_t>(raw), true);
        case 0xce: return Big(4, raw) && (value = static_cast<std::int64_t>(raw), true);
        case 0xcf:
            // Unsigned values above the int64 maximum are refused, as the cast would turn them
            // negative.
            return Big(8, raw) &&
                   raw <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
                   (value = static_cast<std::int64_t>(raw), true);
        case 0xd0: return Big(1, raw) && (value = static_cast<std::int8_t>(raw), true);
        // The cast to the form's own width carries the sign: bytes ff fe give raw 65534, which
        // becomes -2.
        case 0xd1: return Big(2, raw) && (value = static_cast<std::int16_t>(raw), true);
        case 0xd2: return Big(4, raw) && (value = static_cast<std::int32_t>(raw), true);
        case 0xd3: return Big(8, raw) && (value = static_cast<std::int64_t>(raw), true);
        default: return false;
        }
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
        // The low four bits are the count: 0x93 is an array of 3, 0x82 a map of 2 pairs.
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
            // The count is the sender's claim, up to 4294967295, and is not compared with the
            // bytes left.
            count = static_cast<std::uint32_t>(raw);
            return true;
        }
        return false;
    }
    // Moves on only when nil is there, so a caller can test for nil and then read a value from the
    // same place.
    bool Nil()
    {
        if (m_at < m_size && m_data[m_at] == 0xc0)
        {
            ++m_at;
            return true;
        }
        return false;
    }
    // The object header: fixext 4 with the tag, then the class id.
    bool ObjectHeader(std::uint8_t& tag, std::int32_t& classId)
    {
        std::uint8_t b = 0;
        std::uint64_t raw = 0;
        if (!Byte(b) || b != 0xd6 || !Byte(tag) || !Big(4, raw))
        {
            return false;
        }
        // Class ids are signed: ff ff ff ff gives -1.
        classId = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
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
    // Reads n bytes, highest first: 01 2c gives 300. It consumes nothing when too few are left.
    // Each caller has just had a successful Byte, so m_at is at most m_size and the subtraction
    // cannot wrap.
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
