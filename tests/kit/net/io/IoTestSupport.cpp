// Byte vectors and the stream kinds that the MessagePack tests share.
#include "IoTestSupport.h"

namespace nolva::net::io::test
{

// Joins byte vectors, names the stream kinds for test traces, and wraps bytes in the stream that
// each kind stands for.
Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

std::string ToString(StreamKind kind)
{
    switch (kind)
    {
    case StreamKind::kMemory: return "MemoryStream";
    case StreamKind::kPlain: return "plain stream";
    case StreamKind::kTrickle: return "one byte per read";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "?";
}

std::unique_ptr<stream::Stream> MakeStream(StreamKind kind, const Bytes& bytes)
{
    switch (kind)
    {
    case StreamKind::kMemory:
    {
        auto memory = std::make_unique<stream::MemoryStream>(bytes.size());
        memory->Append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return memory;
    }
    case StreamKind::kPlain: return std::make_unique<PlainStream>(bytes);
    // Same stream class as kPlain, but the 1 caps each read at one byte, so values of several
    // bytes arrive in pieces.
    case StreamKind::kTrickle: return std::make_unique<PlainStream>(bytes, 1);
    }
    return nullptr;
}

} // namespace nolva::net::io::test
