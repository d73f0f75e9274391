/*
 * Hashes a text in blocks of four bytes, then mixes in the one to three bytes left over and
 * scrambles the result. All arithmetic is on unsigned 32-bit values, where overflow wraps, and the
 * string overload goes through the pointer overload, so both give the same id.
 */
#include "net/object/SuperFastHash.h"

#include <cstring>

namespace nolva::net::object
{

namespace
{

// Joins the bytes low first on any platform: 0x34, 0x12 gives 0x1234.
std::uint32_t Get16(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

} // namespace

std::int32_t SuperFastHash(const char* text)
{
    if (text == nullptr)
    {
        return 0;
    }
    std::size_t length = std::strlen(text);
    if (length == 0)
    {
        return 0;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(text);
    std::uint32_t hash = static_cast<std::uint32_t>(length);
    // A text of 7 bytes makes one block and leaves a tail of 3.
    const std::size_t rem = length & 3;
    for (std::size_t blocks = length >> 2; blocks > 0; --blocks)
    {
        hash += Get16(data);
        const std::uint32_t tmp = (Get16(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        data += 4;
        hash += hash >> 11;
    }
    switch (rem)
    {
    case 3:
        hash += Get16(data);
        hash ^= hash << 16;
        // The published code reads the third tail byte as a signed char.
        hash ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(data[2])))
                << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += Get16(data);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        // Sign extension matters above 0x7F: byte 0xE9 adds 0xFFFFFFE9, which subtracts 23.
        hash += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(data[0])));
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default: break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return static_cast<std::int32_t>(hash);
}

std::int32_t SuperFastHash(const std::string& text) { return SuperFastHash(text.c_str()); }

} // namespace nolva::net::object
