// Shared pieces of the MessagePack tests: hex text and bytes, and decoders over streams that are not a
// MemoryStream, so that the encoder's and decoder's virtual-call paths are exercised as well.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/stream/MemoryStream.h"
#include "net/stream/Stream.h"
#include "support/TestStreams.h"
#include "support/WireBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::io::test
{

using nolva::test::Bytes;
using nolva::test::FromHex;
using nolva::test::LimitedStream;
using nolva::test::PlainStream;
using nolva::test::ToHex;

Bytes Concat(const Bytes& a, const Bytes& b);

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
