// The frame header and the framing of an encoded body: byte order at every byte of the length (a signed
// byte read would corrupt lengths of 128 and above), a body framed as bytes, and an object framed once
// into a stream that already holds other frames.
#include "net/frame/Frame.h"

#include "net/message/PortMessage.h"
#include "net/stream/MemoryStream.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nolva::net::frame::test
{
namespace
{

using nolva::test::Bytes;
using nolva::test::ToHex;

Bytes StreamBytes(const stream::MemoryStream& stream)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.Data());
    return Bytes(data, data + stream.Size());
}

TEST(FrameTest, TheHeaderIsTheBigEndianLengthBothWays)
{
    struct Case
    {
        std::uint32_t length;
        Bytes header;
    };
    const Case cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},          {1, {0x00, 0x00, 0x00, 0x01}},
        {0x80, {0x00, 0x00, 0x00, 0x80}},       {0xff, {0x00, 0x00, 0x00, 0xff}},
        {0x8081, {0x00, 0x00, 0x80, 0x81}},     {kDefaultMaxBodyBytes, {0x01, 0x00, 0x00, 0x00}},
        {0x80ff7f01, {0x80, 0xff, 0x7f, 0x01}}, {0xffffffff, {0xff, 0xff, 0xff, 0xff}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        char written[kFrameHeaderBytes];
        WriteFrameHeader(c.length, written);
        EXPECT_EQ(ToHex(Bytes(written, written + kFrameHeaderBytes)), ToHex(c.header));
        const std::vector<char> header(c.header.begin(), c.header.end());
        EXPECT_EQ(ReadFrameHeader(header.data()), c.length);
    }
}

TEST(FrameTest, ABodyIsFramedBehindItsLength)
{
    struct Case
    {
        const char* name;
        Bytes body;
        Bytes frame;
    };
    const Case cases[] = {
        {"empty", {}, {0x00, 0x00, 0x00, 0x00}},
        {"nil", {0xc0}, {0x00, 0x00, 0x00, 0x01, 0xc0}},
        {"port 9123",
         {0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0xcd, 0x23, 0xa3},
         {0x00, 0x00, 0x00, 0x0a, 0xd6, 0x0f, 0x5f, 0x68, 0xf9, 0x76, 0x91, 0xcd, 0x23, 0xa3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToHex(FrameBody(c.body)), ToHex(c.frame));
    }
    const Bytes large(300, 0xab);
    const Bytes framed = FrameBody(large);
    ASSERT_EQ(framed.size(), kFrameHeaderBytes + large.size());
    EXPECT_EQ(ToHex(Bytes(framed.begin(), framed.begin() + kFrameHeaderBytes)), "00 00 01 2c");
    EXPECT_EQ(Bytes(framed.begin() + kFrameHeaderBytes, framed.end()), large);
}

TEST(FrameTest, AnObjectIsEncodedOnceIntoAFrameBehindWhatTheStreamHolds)
{
    // Too small at first: the body grows the stream behind the header it left room for.
    stream::MemoryStream out(2);
    ASSERT_TRUE(AppendEncodedFrame(nullptr, out));
    const ::PortMessage port(9123);
    ASSERT_TRUE(AppendEncodedFrame(&port, out));
    // Each frame's length counts its own body only, and the earlier frame stays as it was.
    EXPECT_EQ(ToHex(StreamBytes(out)), "00 00 00 01 c0 00 00 00 0a d6 0f 5f 68 f9 76 91 cd 23 a3");
    // The same bytes as the body encoded alone and framed after.
    const Bytes all = StreamBytes(out);
    EXPECT_EQ(ToHex(FrameBody(nolva::test::Encode(&port))),
              ToHex(Bytes(all.begin() + kFrameHeaderBytes + 1, all.end())));
}

} // namespace
} // namespace nolva::net::frame::test
