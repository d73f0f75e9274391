// The frame of the message channels, in one place: a 4-byte big-endian body length, then the body (one
// encoded object). The channels send and cut frames with it; tests and tools build wire bytes with it, so
// a body encoded once can be framed and sent as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace nolva::net::object
{
class Object;
}

namespace nolva::net::stream
{
class MemoryStream;
}

namespace nolva::net::frame
{

inline constexpr std::size_t kFrameHeaderBytes = 4;
// The largest body a received frame may announce unless the channel's configuration says otherwise.
inline constexpr std::uint32_t kDefaultMaxBodyBytes = 16u * 1024u * 1024u;

inline void WriteFrameHeader(std::uint32_t bodyBytes, char* header)
{
    header[0] = static_cast<char>(bodyBytes >> 24);
    header[1] = static_cast<char>(bodyBytes >> 16);
    header[2] = static_cast<char>(bodyBytes >> 8);
    header[3] = static_cast<char>(bodyBytes);
}

inline std::uint32_t ReadFrameHeader(const char* header)
{
    const auto* b = reinterpret_cast<const unsigned char*>(header);
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}

// Whether a body of this size can be announced by a header at all.
inline bool FitsFrame(std::size_t bodyBytes)
{
    return bodyBytes <= std::numeric_limits<std::uint32_t>::max();
}

// Header and body bytes of an already encoded body, in any container of single bytes; empty when the body
// is too large to announce.
template <class Bytes>
Bytes FrameBody(const Bytes& body)
{
    Bytes frame;
    if (!FitsFrame(body.size()))
    {
        return frame;
    }
    char header[kFrameHeaderBytes];
    WriteFrameHeader(static_cast<std::uint32_t>(body.size()), header);
    frame.reserve(kFrameHeaderBytes + body.size());
    for (const char byte : header)
    {
        frame.push_back(static_cast<typename Bytes::value_type>(byte));
    }
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// Appends one frame holding the object (a nil when null) encoded once to `out`; the bytes appended are a
// whole frame, ready to be written. False, with `out` as it was, when the encoder fails or the body is too
// large to announce.
bool AppendEncodedFrame(const object::Object* message, stream::MemoryStream& out);

// Appends one frame whose body is these bytes, unchanged. False, with `out` as it was, when the body is
// empty (no object is zero bytes long) or too large to announce.
bool AppendBodyFrame(std::span<const char> body, stream::MemoryStream& out);

} // namespace nolva::net::frame
