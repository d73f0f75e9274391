// The handshake message on the wire: its fixed class id and description, byte-exact bodies for the ports
// that matter, and bodies that must not decode.
#include "net/message/PortMessage.h"

#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace nolva::net::message::test
{
namespace
{

using nolva::test::Bytes;

TEST(PortMessageTest, HasItsFixedClassIdAndOneProperty)
{
    const object::MetaClass* metaClass = object::MetaClassT<PortMessage>::GetInstance();
    // In hex the id is 5F68F976, the four bytes after the tag in the encoded bodies below.
    // Changing it changes every body.
    EXPECT_EQ(metaClass->GetClassId(), 1600715126);
    EXPECT_EQ(metaClass->GetName(), "1600715126");
    EXPECT_EQ(metaClass->GetDisplayName(), "PortMessage");
    ASSERT_EQ(metaClass->GetProperties().size(), 1U);
    EXPECT_EQ(metaClass->GetProperties()[0]->GetName(), "port");
    EXPECT_EQ(object::MetaClass::FindByClassId(1600715126), metaClass);
    // CreateInstance returns an untyped pointer that the caller owns, so it is cast to its exact
    // class before the unique_ptr takes over the delete.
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
    // The ports sit at the edges of MessagePack's integer forms. 1 is one byte, 9123 is 23a3 after
    // the 16-bit marker cd, 65535 is the last value of that form and 65536 needs the 32-bit marker
    // ce. As the field is signed, -1 travels as the single byte ff and no port range is enforced.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        const auto read = nolva::test::ExpectBothWays(PortMessage(c.port), nolva::test::ToHex(c.bytes));
        ASSERT_NE(read, nullptr);
        // The class is checked before the static_cast below, which is valid only for a
        // PortMessage.
        ASSERT_EQ(read->GetMetaClass(), object::MetaClassT<PortMessage>::GetInstance());
        EXPECT_EQ(static_cast<const PortMessage&>(*read).m_port, c.port);
    }
}

TEST(PortMessageTest, BadBodiesDoNotDecode)
{
    const PortMessage message(9123);
    nolva::test::ExpectEveryPrefixFails(nolva::test::Encode(&message));
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // In the first body a1 31 is the one-character string "1", which must not be converted to a
    // number. In the second, dd announces 4294967295 elements but only one follows, so decoding
    // has to fail instead of relying on the count.
    const Case cases[] = {
        {"a string for the port", {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0xa1, 0x31}},
        {"a huge property count", {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0xdd, 0xff, 0xff, 0xff, 0xff, 0x01}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(nolva::test::Decode(c.bytes).ok);
    }
}

} // namespace
} // namespace nolva::net::message::test
