// The handshake message on the wire: its fixed class id and description, byte-exact bodies for the ports
// that matter, and bodies that must not decode.
#include "net/message/PortMessage.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace nolva::net::message::test
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// Writes the message through its own metaclass and copies the result out before the local stream
// is destroyed. A failed write is reported as a test failure, but whatever was written is still
// returned.
Bytes Encode(const PortMessage& message)
{
    stream::MemoryStream stream(64);
    io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    EXPECT_TRUE(serialization::SerializationManager::GetInstance()->WriteObject(
        encoder, message.GetMetaClass(), &message));
    return Bytes(stream.Data(), stream.Data() + stream.Size());
}

// Reads one object, which the caller then owns. Null means that reading failed, or that it
// succeeded without giving an object.
std::unique_ptr<object::Object> Decode(const Bytes& bytes)
{
    // The extra byte keeps the requested capacity above zero for an empty body, which the
    // truncation test passes in as its first prefix.
    stream::MemoryStream stream(bytes.size() + 1);
    stream.Append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    object::Object* decoded = nullptr;
    // The expected type is only the base class Object, so the concrete class has to come from the
    // id inside the body.
    if (!serialization::SerializationManager::GetInstance()->ReadObject(
            decoder, object::MetaClassT<object::Object>::GetInstance(), decoded))
    {
        return nullptr;
    }
    return std::unique_ptr<object::Object>(decoded);
}

TEST(PortMessageTest, HasItsFixedClassIdAndOneProperty)
{
    const object::MetaClass* metaClass = object::MetaClassT<PortMessage>::GetInstance();
    // The same number in hex is 5F68F976, which stands in every expected body below directly after
    // the two bytes d6 0f.
    EXPECT_EQ(metaClass->GetClassId(), 1600715126);
    EXPECT_EQ(metaClass->GetName(), "1600715126");
    EXPECT_EQ(metaClass->GetDisplayName(), "PortMessage");
    ASSERT_EQ(metaClass->GetProperties().size(), 1U);
    EXPECT_EQ(metaClass->GetProperties()[0]->GetName(), "port");
    // The lookup must return the very same metaclass object, not just an equal one, because
    // callers compare metaclasses by pointer.
    EXPECT_EQ(object::MetaClass::FindByClassId(1600715126), metaClass);
    const std::unique_ptr<PortMessage> created(static_cast<PortMessage*>(metaClass->CreateInstance()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_port, 0);
}

TEST(PortMessageTest, BodiesAreByteExactBothWays)
{
    struct Case
    {
        std::int32_t port;
        Bytes bytes;
    };
    // The header (ext 4, object tag 15, class id 5F68F976), then an array of the one property.
    const Case cases[] = {
        {0, {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0x00}},
        {1, {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0x01}},
        {9123, {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0xcd, 0x23, 0xa3}},
        {65535, {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0xcd, 0xff, 0xff}},
        {65536, {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0xce, 0x00, 0x01, 0x00, 0x00}},
        {-1, {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0xff}},
    };
    // Every port is checked in both directions on its own, so an encoder and a decoder that share
    // the same mistake cannot agree unnoticed. 9123 is 35 * 256 + 163, hence cd 23 a3; one step
    // past 65535 the marker changes from cd to ce and two more bytes appear.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(Encode(PortMessage(c.port)), c.bytes);
        const std::unique_ptr<object::Object> read = Decode(c.bytes);
        ASSERT_NE(read, nullptr);
        // This stops the test before the static_cast below if another class came back.
        ASSERT_EQ(read->GetMetaClass(), object::MetaClassT<PortMessage>::GetInstance());
        EXPECT_EQ(static_cast<const PortMessage&>(*read).m_port, c.port);
    }
}

TEST(PortMessageTest, BadBodiesDoNotDecode)
{
    const Bytes whole = Encode(PortMessage(9123));
    // The body for 9123 has ten bytes, so lengths 0 to 9 are tried and the complete body is left
    // out. A cut inside the header, before the array or within the port must each fail.
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE("truncated to " + std::to_string(length));
        EXPECT_EQ(Decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))), nullptr);
    }
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // The first body is complete and well formed as MessagePack but has a string, a1 31, where an
    // integer belongs. The second claims 4294967295 properties and carries one.
    const Case cases[] = {
        {"a string for the port", {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0xa1, 0x31}},
        {"a huge property count", {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0xdd, 0xff, 0xff, 0xff, 0xff, 0x01}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.bytes), nullptr);
    }
}

} // namespace
} // namespace nolva::net::message::test
