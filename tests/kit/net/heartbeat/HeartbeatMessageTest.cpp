// The two heartbeat messages on the wire: byte-exact bodies (the object header and an empty array), their
// class descriptions, and reading them back.
#include "net/heartbeat/message/HeartbeatMessage.h"
#include "net/heartbeat/message/HeartbeatResponse.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/SuperFastHash.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::heartbeat::test
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(const object::Object& object)
{
    stream::MemoryStream stream(64);
    io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    EXPECT_TRUE(serialization::SerializationManager::GetInstance()->WriteObject(
        encoder, object.GetMetaClass(), &object));
    return Bytes(stream.Data(), stream.Data() + stream.Size());
}

std::unique_ptr<object::Object> Decode(const Bytes& bytes)
{
    stream::MemoryStream stream(bytes.size() + 1);
    stream.Append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    object::Object* decoded = nullptr;
    if (!serialization::SerializationManager::GetInstance()->ReadObject(
            decoder, object::MetaClassT<object::Object>::GetInstance(), decoded))
    {
        return nullptr;
    }
    return std::unique_ptr<object::Object>(decoded);
}

struct Case
{
    const char* displayName;
    const char* wireName;
    std::function<std::shared_ptr<object::Object>()> make;
    const object::MetaClass* metaClass;
    Bytes bytes;
};

TEST(HeartbeatMessageTest, BodiesAreTheObjectHeaderAndAnEmptyArray)
{
    const Case cases[] = {
        {"HeartbeatMessage",
         "kestrune.nolva.net.heartbeat.message.HeartbeatMessage",
         [] { return std::make_shared<message::HeartbeatMessage>(); },
         object::MetaClassT<message::HeartbeatMessage>::GetInstance(),
         {0xd6, 0x0f, 0x69, 0xd8, 0xc7, 0x47, 0x90}},
        {"HeartbeatResponse",
         "kestrune.nolva.net.heartbeat.message.HeartbeatResponse",
         [] { return std::make_shared<message::HeartbeatResponse>(); },
         object::MetaClassT<message::HeartbeatResponse>::GetInstance(),
         {0xd6, 0x0f, 0x03, 0xd4, 0xce, 0x90, 0x90}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.displayName);
        EXPECT_EQ(c.metaClass->GetDisplayName(), c.displayName);
        EXPECT_EQ(c.metaClass->GetName(), c.wireName);
        EXPECT_EQ(c.metaClass->GetClassId(), object::SuperFastHash(c.wireName));
        EXPECT_TRUE(c.metaClass->GetProperties().empty());
        EXPECT_EQ(object::MetaClass::FindByClassId(c.metaClass->GetClassId()), c.metaClass);

        const std::shared_ptr<object::Object> written = c.make();
        EXPECT_EQ(Encode(*written), c.bytes);

        const std::unique_ptr<object::Object> read = Decode(c.bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetMetaClass(), c.metaClass);
    }
}

TEST(HeartbeatMessageTest, TheTwoClassesAreNotInstancesOfEachOther)
{
    const message::HeartbeatMessage heartbeat;
    const message::HeartbeatResponse response;
    EXPECT_TRUE(heartbeat.IsInstanceOf(object::MetaClassT<message::HeartbeatMessage>::GetInstance()));
    EXPECT_FALSE(response.IsInstanceOf(object::MetaClassT<message::HeartbeatMessage>::GetInstance()));
    EXPECT_FALSE(heartbeat.IsInstanceOf(object::MetaClassT<message::HeartbeatResponse>::GetInstance()));
}

TEST(HeartbeatMessageTest, TruncatedBodiesDoNotDecode)
{
    const Bytes whole = Encode(message::HeartbeatMessage());
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(Decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))), nullptr);
    }
}

} // namespace
} // namespace nolva::net::heartbeat::test
