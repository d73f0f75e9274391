// The two heartbeat messages on the wire: byte-exact bodies (the object header and an empty array), their
// class descriptions, and reading them back.
#include "net/heartbeat/message/HeartbeatMessage.h"
#include "net/heartbeat/message/HeartbeatResponse.h"

#include "net/object/SuperFastHash.h"
#include "support/WireBytes.h"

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

using nolva::test::Bytes;

// Checks each heartbeat message class against a Case row holding its names, a factory for a fresh
// object, its MetaClass and its exact bytes. The first test walks the rows, checking the class
// description and then encoding and decoding an object; the others cover class identity and
// cut-off bodies.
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
    // In each body 0xd6 opens a MessagePack extension of four data bytes, 0x0f is its type, and
    // the four bytes after it differ between the classes. The closing 0x90 is an array of zero
    // elements, in line with the empty property list.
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
        // The id is the hash of the wire name, so a changed wire name also changes the id that
        // FindByClassId looks up.
        EXPECT_EQ(c.metaClass->GetClassId(), object::SuperFastHash(c.wireName));
        EXPECT_TRUE(c.metaClass->GetProperties().empty());
        EXPECT_EQ(object::MetaClass::FindByClassId(c.metaClass->GetClassId()), c.metaClass);

        const auto read = nolva::test::ExpectBothWays(*c.make(), nolva::test::ToHex(c.bytes));
        // Stops here on a failed read, as the next line dereferences the result.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetMetaClass(), c.metaClass);
    }
}

// Neither class derives from the other, so an instance check tells a heartbeat, which gets an
// answer, from a response, which gets none.
TEST(HeartbeatMessageTest, TheTwoClassesAreNotInstancesOfEachOther)
{
    const message::HeartbeatMessage heartbeat;
    const message::HeartbeatResponse response;
    EXPECT_TRUE(heartbeat.IsInstanceOf(object::MetaClassT<message::HeartbeatMessage>::GetInstance()));
    EXPECT_FALSE(response.IsInstanceOf(object::MetaClassT<message::HeartbeatMessage>::GetInstance()));
    EXPECT_FALSE(heartbeat.IsInstanceOf(object::MetaClassT<message::HeartbeatResponse>::GetInstance()));
}

// The body has seven bytes. Its first six already hold the complete object header, yet must fail
// because the array is absent.
TEST(HeartbeatMessageTest, TruncatedBodiesDoNotDecode)
{
    const message::HeartbeatMessage heartbeat;
    nolva::test::ExpectEveryPrefixFails(nolva::test::Encode(&heartbeat));
}

} // namespace
} // namespace nolva::net::heartbeat::test
