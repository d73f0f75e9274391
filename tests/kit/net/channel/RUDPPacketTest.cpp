// The reliable-UDP wire helpers: the RFC 1071 checksum, 16-bit sequence comparison and 100-ms units.
#include "net/channel/RUDPPacket.h"

#include "support/ReliabilityTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nolva::net::channel
{
namespace
{

// Runs the packet helpers over tables of inputs and expected results. The first three tests pass
// plain bytes or numbers to the checksum, the sequence comparison and the time conversion. The
// last crafts whole datagrams, asks both header checks about each and then reads the bytes back to
// see that nothing changed. The cases share no state, and the trace names the one that failed.
TEST(RUDPPacket, ChecksumFollowsRfc1071IncludingOddLengths)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint16_t expected;
    };
    // Words are summed high byte first, carries are added back in and the result is complemented.
    // In the odd case 0x0001 + 0xf203 + 0xf4f5 + 0xf600 = 0x2dcf9, which folds to 0xdcfb and
    // complements to 0x2304.
    const Case cases[] = {
        {"RFC 1071 example", {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, 0x220d},
        {"odd length pads a zero byte", {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6}, 0x2304},
        {"one byte is the high half of a word", {0xab}, 0x54ff},
        {"carries fold back in", {0xff, 0xff, 0xff}, 0x00ff},
        {"empty", {}, 0xffff},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RUDPPacket::Checksum(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()),
                  c.expected);
    }
}

TEST(RUDPPacket, NewerWrapsAt16BitsAndHalfTheSpaceIsNotNewer)
{
    struct Case
    {
        std::uint16_t candidate;
        std::uint16_t reference;
        bool newer;
    };
    // A candidate is newer when its distance ahead of the reference, modulo 65536, lies in
    // 1..0x7fff. From 0x8005 to 4 the distance is 0x7fff, so it counts; from 5 to 0x8005 it is
    // 0x8000, so it does not.
    const Case cases[] = {
        {6, 5, true},      {5, 5, false},      {4, 5, false},      {0, 65535, true},  {65535, 0, false},
        {0x7fff, 0, true}, {0x8000, 0, false}, {0x8005, 5, false}, {4, 0x8005, true}, {0x8004, 5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.candidate << " vs " << c.reference);
        EXPECT_EQ(RUDPPacket::IsNewer(c.candidate, c.reference), c.newer);
    }
}

TEST(RUDPPacket, HundredMillisecondUnitsRoundUpAndCap)
{
    struct Case
    {
        std::uint32_t milliseconds;
        std::uint16_t units;
    };
    // The last row guards against overflow: adding 99 to 4294967295 in 32 bits would wrap to 98
    // and give 0 units instead of the cap.
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {99, 1},
        {100, 1},
        {101, 2},
        {5000, 50},
        {5001, 51},
        {20000, 200},
        {6553500, 65535},
        {6553501, 65535},
        {4294967295u, 65535},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(RUDPPacket::ToHundredMilliseconds(c.milliseconds), c.units);
    }
}

TEST(RUDPPacket, WellFormedAndSynChecksLeaveTheDatagramIntact)
{
    using test::Bytes;
    using test::CraftBytes;
    Bytes badSum = CraftBytes(RUDPPacket::kSyn, 1, 0, test::SynBlock({}));
    // A full SYN has 25 bytes with the checksum in the last two, so this damages the checksum and
    // leaves the other fields as they were.
    badSum[24] ^= 0x10;
    Bytes shortSyn = CraftBytes(RUDPPacket::kSyn, 1, 0, Bytes(16, 0)); // header 24
    struct Case
    {
        const char* name;
        Bytes datagram;
        bool wellFormed;
        bool syn;
    };
    const Case cases[] = {
        {"SYN", CraftBytes(RUDPPacket::kSyn, 1, 0, test::SynBlock({})), true, true},
        {"SYN+ACK", CraftBytes(RUDPPacket::kSyn | RUDPPacket::kAck, 1, 0, test::SynBlock({})), true, true},
        {"SYN header of 24 bytes", shortSyn, true, false},
        {"SYN with a bad checksum", badSum, false, false},
        {"data", CraftBytes(RUDPPacket::kAck, 1, 0, {}, "x"), true, false},
        {"unsequenced", test::CraftUnsequencedBytes("x"), true, false},
        {"two bytes", Bytes{0x00, 0x02}, false, false},
        {"one byte", Bytes{0x01}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RUDPPacketPtr packet = test::FromBytes(c.datagram);
        EXPECT_EQ(RUDPPacket::IsWellFormed(*packet), c.wellFormed);
        EXPECT_EQ(RUDPPacket::IsSyn(*packet), c.syn);
        // Compared after both checks, so a check that blanked the checksum field to sum the bytes
        // and did not restore it would fail here.
        EXPECT_EQ(test::ToBytes(packet), c.datagram);
    }
}

} // namespace
} // namespace nolva::net::channel
