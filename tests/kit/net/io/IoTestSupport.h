// Shared pieces of the MessagePack tests: hex text to bytes and back, and streams that are not a
// MemoryStream, so that the encoder's and decoder's virtual-call paths are exercised as well.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/stream/MemoryStream.h"
#include "net/stream/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::io::test
{

using Bytes = std::vector<std::uint8_t>;

// "cd 01 00" -> {0xcd, 0x01, 0x00}; spaces are ignored.
Bytes FromHex(const std::string& hex);
// {0xcd, 0x01} -> "cd 01".
std::string ToHex(const Bytes& bytes);
Bytes Concat(const Bytes& a, const Bytes& b);

// A plain stream over a byte vector; Read hands out at most `chunk` bytes per call.
class PlainStream final : public stream::Stream
{
public:
    explicit PlainStream(Bytes bytes = {}, std::size_t chunk = SIZE_MAX)
        : m_bytes(std::move(bytes)), m_chunk(chunk)
    {
    }

    std::size_t Available() override { return m_bytes.size() - m_position; }
    std::size_t Write(const char* data, std::size_t length) override
    {
        m_bytes.insert(m_bytes.end(), data, data + length);
        return length;
    }
    std::size_t Read(char* destination, std::size_t length) override
    {
        const std::size_t n = std::min({length, m_chunk, Available()});
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position), n, destination);
        m_position += n;
        return n;
    }
    const Bytes& Written() const { return m_bytes; }

private:
    Bytes m_bytes;
    std::size_t m_position = 0;
    std::size_t m_chunk;
};

// How the decoder under test gets its bytes: in place, through Stream::Read, or one byte per Read call.
enum class StreamKind
{
    kMemory,
    kPlain,
    kTrickle,
};

std::string ToString(StreamKind kind);
inline constexpr StreamKind kAllStreamKinds[] = {StreamKind::kMemory, StreamKind::kPlain,
                                                 StreamKind::kTrickle};

// A stream of the given kind holding the bytes.
std::unique_ptr<stream::Stream> MakeStream(StreamKind kind, const Bytes& bytes);

// A decoder over a stream of the given kind.
struct Input
{
    Input(StreamKind kind, const Bytes& bytes) : stream(MakeStream(kind, bytes))
    {
        decoder.SetStream(stream.get());
    }
    Input(StreamKind kind, const std::string& hex) : Input(kind, FromHex(hex)) {}

    std::unique_ptr<stream::Stream> stream;
    msgpack::MessagePackDecoder decoder;
};

} // namespace nolva::net::io::test
