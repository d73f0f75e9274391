// The object header in every form the MessagePack decoder takes, parsed in place. The encoder writes only
// fixext 4 (detail::ParseObjectHeader), but a peer may write any form ReadObjectBegin reads: a reader that
// must find what the decoder would find (a server's pre-check of a body it then hands on) takes it here.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"

#include <cstddef>
#include <cstdint>

namespace nolva::net::io::msgpack::detail
{

// What ParseAnyObjectHeader found.
enum class HeaderParse
{
    kRead,      // a header of `size` bytes
    kCut,       // the bytes end inside a header
    kNotHeader, // another value, or an ext form ReadObjectBegin refuses (more than 4 bytes of data)
};

// An object header in every form ReadObjectBegin takes, from `available` bytes in place: nil (tag 0, id 0),
// fixext 1, 2 and 4, ext 8, 16 and 32 with at most kMaxObjectHeaderData bytes of data (shorter data is a
// smaller big-endian id). Reads nothing at or past `available`.
inline HeaderParse ParseAnyObjectHeader(const unsigned char* p, std::size_t available, std::int32_t& typeTag,
                                        std::int32_t& classId, std::size_t& size)
{
    if (available == 0)
    {
        return HeaderParse::kCut;
    }
    const unsigned format = p[0];
    if (format == 0xc0)
    {
        typeTag = 0;
        classId = 0;
        size = 1;
        return HeaderParse::kRead;
    }
    std::size_t at = 1;
    std::uint64_t length = 0;
    if (format >= 0xd4 && format <= 0xd8)
    {
        length = std::uint64_t{1} << (format - 0xd4);
    }
    else if (format >= 0xc7 && format <= 0xc9)
    {
        const std::size_t lengthBytes = std::size_t{1} << (format - 0xc7);
        if (available <= lengthBytes)
        {
            return HeaderParse::kCut;
        }
        for (std::size_t i = 0; i < lengthBytes; ++i)
        {
            length = (length << 8) | p[at++];
        }
    }
    else
    {
        return HeaderParse::kNotHeader;
    }
    // The type byte, then the data.
    if (available <= at)
    {
        return HeaderParse::kCut;
    }
    if (length > kMaxObjectHeaderData)
    {
        return HeaderParse::kNotHeader;
    }
    if (available - at - 1 < length)
    {
        return HeaderParse::kCut;
    }
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        id = (id << 8) | p[at + 1 + i];
    }
    typeTag = static_cast<std::int8_t>(p[at]);
    classId = static_cast<std::int32_t>(id);
    size = at + 1 + static_cast<std::size_t>(length);
    return HeaderParse::kRead;
}

} // namespace nolva::net::io::msgpack::detail
