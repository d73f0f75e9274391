// Both ways an object crosses the object stream: the direct MessagePack path, taken when the coder is
// exactly the MessagePack encoder or decoder, and the Encoder and Decoder interfaces, taken for any
// subclass. Golden-bytes and truncation checks that run every row through both.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nolva::test
{

// Subclasses make the object stream leave its direct MessagePack path for the Encoder and Decoder interfaces.
class InterfaceEncoder final : public net::io::msgpack::MessagePackEncoder
{
};
class InterfaceDecoder final : public net::io::msgpack::MessagePackDecoder
{
};

template <class E>
std::string EncodeWith(const net::object::Object& object)
{
    net::stream::MemoryStream stream(64);
    E encoder;
    encoder.SetStream(&stream);
    EXPECT_TRUE(net::serialization::Serialize(encoder, object.GetMetaClass(), &object));
    return ToHex(Bytes(stream.Data(), stream.Data() + stream.Size()));
}

template <class D>
Decoded DecodeWith(const Bytes& bytes)
{
    net::stream::MemoryStream stream(bytes.size() + 1);
    stream.Append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    D decoder;
    decoder.SetStream(&stream);
    net::object::Object* object = nullptr;
    Decoded result;
    result.ok = net::serialization::Deserialize(
        decoder, net::object::MetaClassT<net::object::Object>::GetInstance(), object);
    result.object.reset(object);
    result.remaining = stream.Available();
    return result;
}

// Writes through both paths, reads through both, and hands each object read to the row's own check.
inline void ExpectBothPaths(const net::object::Object& written, const std::string& hex,
                            const std::function<void(const net::object::Object&)>& matches)
{
    EXPECT_EQ(EncodeWith<net::io::msgpack::MessagePackEncoder>(written), NormalHex(hex));
    EXPECT_EQ(EncodeWith<InterfaceEncoder>(written), NormalHex(hex));
    for (const auto& read : {DecodeWith<net::io::msgpack::MessagePackDecoder>(FromHex(hex)),
                             DecodeWith<InterfaceDecoder>(FromHex(hex))})
    {
        ASSERT_TRUE(read.ok);
        ASSERT_NE(read.object, nullptr);
        EXPECT_EQ(read.remaining, 0u);
        EXPECT_EQ(read.object->GetMetaClass(), written.GetMetaClass());
        matches(*read.object);
    }
}

// Every cut-short body fails on both reading paths.
inline void ExpectEveryPrefixFailsBothPaths(const Bytes& whole)
{
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        for (const auto& read :
             {DecodeWith<net::io::msgpack::MessagePackDecoder>(cut), DecodeWith<InterfaceDecoder>(cut)})
        {
            EXPECT_FALSE(read.ok);
            EXPECT_EQ(read.object, nullptr);
        }
    }
}

} // namespace nolva::test
