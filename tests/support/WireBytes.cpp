/*
 * Turns hex text into bytes and back, and runs objects through the MessagePack coders over
 * in-memory streams, so that expected and actual wire bytes compare as text. Encode and Decode
 * each build their own stream and coder, so neither carries over from one call to the next. The
 * two Expect functions build on them and report mismatches as non-fatal gtest failures, while bad
 * hex or a failed throwing Encode leaves as an exception.
 */
#include "support/WireBytes.h"

#include "net/frame/Frame.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

namespace nolva::test
{

Bytes FromHex(const std::string& hex)
{
    std::string digits;
    for (const char c : hex)
    {
        // isxdigit is undefined for negative values other than EOF, which a plain char above 0x7f
        // can be, hence the cast.
        if (std::isxdigit(static_cast<unsigned char>(c)))
        {
            digits.push_back(c);
        }
        else if (c != ' ')
        {
            throw std::invalid_argument("not a hex digit in " + hex);
        }
    }
    // Blanks are already gone, so digits pair up across them: "d 6" reads as d6, while "d6 0" has
    // three digits and throws.
    if (digits.size() % 2 != 0)
    {
        throw std::invalid_argument("odd number of hex digits in " + hex);
    }
    Bytes bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
    {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

Bytes Framed(const Bytes& body) { return net::frame::FrameBody(body); }

std::string ToHex(const Bytes& bytes, const char* separator)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes)
    {
        if (!text.empty())
        {
            text += separator;
        }
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0f];
    }
    return text;
}

std::string NormalHex(const std::string& hex) { return ToHex(FromHex(hex)); }

std::string IdHex(std::int32_t classId)
{
    // Shifts on the unsigned copy are well defined for negative ids too: -2 becomes ff ff ff fe.
    const auto id = static_cast<std::uint32_t>(classId);
    return ToHex({static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                  static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
}

Bytes Counting(std::size_t count)
{
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The cast wraps, so byte 256 is 00 again.
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    return bytes;
}

bool Encode(const net::object::Object* object, Bytes& bytes)
{
    net::stream::MemoryStream stream(64);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    const bool ok =
        net::serialization::Serialize(encoder, object != nullptr ? object->GetMetaClass() : nullptr, object);
    // Copied whether or not the writer succeeded; the throwing overload puts these partial bytes
    // in its message.
    bytes.assign(stream.Data(), stream.Data() + stream.Size());
    return ok;
}

Bytes Encode(const net::object::Object* object)
{
    Bytes bytes;
    if (!Encode(object, bytes))
    {
        throw std::runtime_error("encoding failed after " + ToHex(bytes));
    }
    return bytes;
}

Decoded Decode(const Bytes& bytes, const net::object::MetaClass* expected)
{
    // The extra byte keeps the requested size above zero for an empty body.
    net::stream::MemoryStream stream(bytes.size() + 1);
    stream.Append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    net::object::Object* object = nullptr;
    Decoded result;
    result.ok = net::serialization::Deserialize(
        decoder, expected != nullptr ? expected : net::object::MetaClassT<net::object::Object>::GetInstance(),
        object);
    // Ownership is taken before success is looked at, so an object left by a failed read is still
    // freed and callers can check for it.
    result.object.reset(object);
    result.remaining = stream.Available();
    return result;
}

ObjectPtr ExpectBothWays(const net::object::Object& written, const std::string& hex)
{
    EXPECT_EQ(ToHex(Encode(&written)), NormalHex(hex));
    const Decoded read = Decode(FromHex(hex));
    EXPECT_TRUE(read.ok);
    EXPECT_NE(read.object, nullptr);
    EXPECT_EQ(read.remaining, 0u);
    // The expectations above do not stop the function, so this guards the dereference below.
    if (!read.ok || read.object == nullptr)
    {
        return nullptr;
    }
    EXPECT_EQ(read.object->GetMetaClass(), written.GetMetaClass());
    return read.object;
}

void ExpectEveryPrefixFails(const Bytes& whole)
{
    // Starts at the empty body and stops before the whole one: three bytes give cuts of 0, 1 and
    // 2.
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        const Decoded read =
            Decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.object, nullptr);
    }
}

} // namespace nolva::test
