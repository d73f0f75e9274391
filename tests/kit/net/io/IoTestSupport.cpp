// Hex text, byte vectors and the stream kinds that the MessagePack tests share.
#include "IoTestSupport.h"

#include <stdexcept>

namespace nolva::net::io::test
{

Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex)
    {
        if (c != ' ')
        {
            digits += c;
        }
    }
    if (digits.size() % 2 != 0)
    {
        throw std::invalid_argument("odd hex text: " + hex);
    }
    for (std::size_t i = 0; i < digits.size(); i += 2)
    {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string ToHex(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes)
    {
        if (!text.empty())
        {
            text += ' ';
        }
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0f];
    }
    return text;
}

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
    case StreamKind::kTrickle: return std::make_unique<PlainStream>(bytes, 1);
    }
    return nullptr;
}

} // namespace nolva::net::io::test
