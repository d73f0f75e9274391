// What the MessagePack decoder accepts: each format into each read (refusals leave the value pending),
// the type tags, integers of every form into every width, and reals.
#include "net/io/msgpack/MessagePackDecoder.h"

#include "IoTestSupport.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/stream/MemoryStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace nolva::net::io::test
{
namespace
{

// Checks the decoder by feeding it hex-written MessagePack bytes and comparing what its reads
// return, store and leave behind. Each enumerator is a single bit, so a format's accepted reads
// fit in one mask, while Apply turns one bit into the matching decoder call. kFormatCases drives
// the tests on refusal and on type tags; the integer and real tests bring their own rows of
// expected values. The round-trip tests write with the encoder first and then point a decoder at
// the same MemoryStream, reading in the order of writing.
enum Read : unsigned
{
    kNil = 1U << 0,
    kBool = 1U << 1,
    kInt8 = 1U << 2,
    kInt16 = 1U << 3,
    kInt32 = 1U << 4,
    kLong = 1U << 5,
    kInt64 = 1U << 6,
    kFloat = 1U << 7,
    kDouble = 1U << 8,
    kString = 1U << 9,
    kBufferString = 1U << 10,
    kBytes = 1U << 11,
    kObject = 1U << 12,
    kArray = 1U << 13,
    kMap = 1U << 14,
    // The loops over reads stop here. A new read needs the next bit, this alias moved to it, a
    // name in ReadName and a case in Apply.
    kLastRead = kMap,
};
// Widths are grouped because an integer too big for its target is cut down, not refused.
constexpr unsigned kIntegers = kInt8 | kInt16 | kInt32 | kLong | kInt64;
constexpr unsigned kReals = kFloat | kDouble;

// The position of the lowest set bit picks the name: kFloat is bit 7, so countr_zero gives 7 and
// the result is "ReadFloat". The argument must hold one of the Read bits, because zero would give
// an index far past the end of the array.
std::string ReadName(unsigned read)
{
    // The order follows the bit positions in Read; a name out of place would mislabel failures
    // without failing a test.
    const char* names[] = {"ReadNil",         "ReadBool",       "ReadInt8",           "ReadInt16",
                           "ReadInt32",       "ReadLong",       "ReadInt64",          "ReadFloat",
                           "ReadDouble",      "ReadString",     "ReadString(buffer)", "ReadBytesBegin",
                           "ReadObjectBegin", "ReadArrayBegin", "ReadMapBegin"};
    return names[std::countr_zero(read)];
}

// One read into throw-away targets; a byte string's payload is taken as well.
bool Apply(Decoder& d, unsigned read)
{
    bool b = false;
    // ReadInt8 delivers an unsigned byte, unlike the wider reads, which fill signed targets.
    std::uint8_t i8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    float f = 0;
    double g = 0;
    std::string s;
    // The longest string in kFormatCases has 31 characters, so this leaves ample room.
    char buffer[64];
    std::size_t length = 0;
    const object::MetaClass* metaClass = nullptr;
    // The cases match single bits only. A combined mask such as kReals falls through to default
    // and looks like a refused read.
    switch (read)
    {
    case kNil: return d.ReadNil();
    case kBool: return d.ReadBool(b);
    case kInt8: return d.ReadInt8(i8);
    case kInt16: return d.ReadInt16(i16);
    case kInt32: return d.ReadInt32(i32);
    // Shares the 32-bit target with ReadInt32; the two differ only in the decoder method called.
    case kLong: return d.ReadLong(i32);
    case kInt64: return d.ReadInt64(i64);
    case kFloat: return d.ReadFloat(f);
    case kDouble: return d.ReadDouble(g);
    case kString: return d.ReadString(s);
    case kBufferString: return d.ReadString(buffer, sizeof(buffer));
    case kBytes:
    {
        char payload[16];
        // The chain stops at the first failure. The length is compared before ReadBytes runs, so a
        // payload over 16 bytes is never copied into the array. For "c4 01 ff" the length is 1,
        // one byte is taken and ReadBytesEnd closes the value.
        return d.ReadBytesBegin(length) && length <= sizeof(payload) && d.ReadBytes(payload, length) &&
               d.ReadBytesEnd();
    }
    case kObject: return d.ReadObjectBegin(metaClass, i32);
    case kArray: return d.ReadArrayBegin(i32);
    case kMap: return d.ReadMapBegin(i32);
    default: return false;
    }
}

// One row of the table: the bytes of a value and what the decoder is expected to make of them.
struct FormatCase
{
    std::string hex;
    // The number GetNextType reports. For the byte c1 it is -1, yet the call itself still
    // succeeds.
    std::int32_t typeTag;
    // A mask of Read bits. Zero marks a value that none of the listed reads takes, so it can't be
    // moved past here.
    unsigned accepted;
};

// One complete value of each format, with its type tag and the reads that take it.
const FormatCase kFormatCases[] = {
    {"c0", 0, kNil | kString | kBytes | kObject},
    {"c1", -1, 0},
    {"c2", 1, kBool},
    {"c3", 1, kBool},
    {"05", 2, kIntegers},
    {"7f", 2, kIntegers},
    {"e0", 2, kIntegers},
    {"ff", 2, kIntegers},
    {"d0 fe", 2, kIntegers},
    {"d1 ff 38", 3, kIntegers},
    {"d2 ff ff 7f ff", 4, kIntegers},
    {"d3 ff ff ff ff 7f ff ff ff", 5, kIntegers},
    {"cc ff", 6, kIntegers},
    {"cd 01 00", 7, kIntegers},
    {"ce 00 01 00 00", 8, kIntegers},
    {"cf 00 00 00 01 00 00 00 00", 9, kIntegers},
    {"ca 3f c0 00 00", 10, kReals},
    {"cb 3f f8 00 00 00 00 00 00", 11, kReals},
    {"a0", 13, kString | kBufferString},
    {"a1 41", 13, kString | kBufferString},
    {"bf 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41", 13,
     kString | kBufferString},
    {"d9 01 41", 13, kString | kBufferString},
    {"da 00 01 41", 13, kString | kBufferString},
    {"db 00 00 00 01 41", 13, kString | kBufferString},
    {"c4 00", 14, kBytes},
    {"c4 01 ff", 14, kBytes},
    {"c5 00 01 ff", 14, kBytes},
    {"c6 00 00 00 01 ff", 14, kBytes},
    {"d4 04 05", 15, kObject},
    {"d5 04 00 05", 15, kObject},
    {"d6 04 00 00 00 05", 15, kObject},
    {"d7 04 00 00 00 00 00 00 00 05", 15, 0},
    {"d8 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05", 15, 0},
    {"c7 01 04 05", 15, kObject},
    {"c8 00 01 04 05", 15, kObject},
    {"c9 00 00 00 01 04 05", 15, kObject},
    {"90", 16, kArray},
    {"dc 00 00", 16, kArray},
    {"dd 00 00 00 00", 16, kArray},
    {"80", 19, kMap},
    {"de 00 00", 19, kMap},
    {"df 00 00 00 00", 19, kMap},
};

// Every format into every read, followed by a sentinel value 07. An accepted read consumes exactly its value;
// a refused one consumes nothing, so the type is still there and the right read still works.
TEST(MessagePackDecoderTest, EachFormatIntoEachRead)
{
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& c : kFormatCases)
        {
            // Shifting visits one read at a time, from kNil to kMap; the next shift exceeds
            // kLastRead and ends the loop.
            for (unsigned read = 1; read <= kLastRead; read <<= 1)
            {
                SCOPED_TRACE(ToString(kind) + ": " + c.hex + " into " + ReadName(read));
                // A new input for each pair keeps one read from moving the position for the next.
                // The appended 07 is a complete one-byte integer of value 7.
                Input in(kind, c.hex + " 07");
                const bool accepted = (c.accepted & read) != 0;
                // The checks below depend on where this read left the decoder, so a wrong outcome
                // ends the test here.
                ASSERT_EQ(Apply(in.decoder, read), accepted);
                if (!accepted)
                {
                    // No row uses -2, so a tag that was never stored can't pass for a correct one.
                    std::int32_t tag = -2;
                    ASSERT_TRUE(in.decoder.GetNextType(tag));
                    EXPECT_EQ(tag, c.typeTag);
                    if (c.accepted != 0)
                    {
                        // Takes the lowest accepted read. For strings the mask is bits 9 and 10,
                        // countr_zero gives 9, and the retry uses ReadString into a std::string.
                        const unsigned right = 1U << std::countr_zero(c.accepted);
                        ASSERT_TRUE(Apply(in.decoder, right)) << ReadName(right);
                    }
                }
                // By now the value has been consumed, either by the first read or by the retry.
                // Rows with an empty mask are left out because their value still stands in front
                // of the 07.
                if (accepted || c.accepted != 0)
                {
                    std::int32_t sentinel = 0;
                    EXPECT_TRUE(in.decoder.ReadInt32(sentinel));
                    // Reading too few or too many bytes would show here. With "d1 ff 38 07" the
                    // 16-bit value takes three bytes, which leaves exactly the 7.
                    EXPECT_EQ(sentinel, 7);
                    EXPECT_EQ(in.decoder.Remaining(), 0U);
                }
            }
        }
    }
}

// GetNextType only looks ahead: asking twice gives the same tag, and the value can still be read
// afterwards.
TEST(MessagePackDecoderTest, NextTypeIsThePendingValueAndStaysUntilConsumed)
{
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& c : kFormatCases)
        {
            SCOPED_TRACE(ToString(kind) + ": " + c.hex);
            Input in(kind, c.hex);
            std::int32_t first = -2;
            std::int32_t second = -2;
            ASSERT_TRUE(in.decoder.GetNextType(first));
            // A call that consumed the value would fail here, since the input holds nothing after
            // it.
            ASSERT_TRUE(in.decoder.GetNextType(second));
            EXPECT_EQ(first, c.typeTag);
            EXPECT_EQ(second, c.typeTag);
        }
    }
    Input in(StreamKind::kMemory, "a1 41");
    std::int32_t tag = 0;
    ASSERT_TRUE(in.decoder.GetNextType(tag));
    ASSERT_TRUE(in.decoder.GetNextType(tag));
    EXPECT_EQ(tag, 13);
    std::string text;
    ASSERT_TRUE(in.decoder.ReadString(text));
    EXPECT_EQ(text, "A");
    // The tag 13 seen before must be dropped once the string is read; at the end of input the call
    // fails instead of repeating it.
    EXPECT_FALSE(in.decoder.GetNextType(tag));
}

// Having no value differs from having the wrong one: after a refusal GetNextType still works, but
// here it fails as well.
TEST(MessagePackDecoderTest, NothingToReadFailsEveryRead)
{
    for (StreamKind kind : kAllStreamKinds)
    {
        SCOPED_TRACE(ToString(kind));
        for (unsigned read = 1; read <= kLastRead; read <<= 1)
        {
            Input in(kind, "");
            EXPECT_FALSE(Apply(in.decoder, read)) << ReadName(read);
            std::int32_t tag = 0;
            // Asked after the failed read, to show that the attempt left no pending type behind.
            EXPECT_FALSE(in.decoder.GetNextType(tag));
        }
    }
    // No SetStream call is made, so the decoder has to report failure and zero remaining bytes on
    // its own.
    msgpack::MessagePackDecoder unset;
    std::int32_t tag = 0;
    EXPECT_FALSE(unset.GetNextType(tag));
    EXPECT_FALSE(unset.ReadNil());
    EXPECT_EQ(unset.Remaining(), 0U);
}

// The value widened (unsigned forms with zeros, signed with the sign) and cut to the target's low bits.
TEST(MessagePackDecoderTest, EveryIntegerFormIntoEveryWidth)
{
    // Each row gives one encoded integer and the result for each target width. "cd ff ff" is
    // 65535: its low 8 bits are 0xff, its low 16 bits read as signed are -1, and the 32-bit and
    // 64-bit targets hold 65535 unchanged.
    const struct
    {
        std::string hex;
        std::uint8_t int8;
        std::int16_t int16;
        // Serves as the expected value for ReadInt32 and ReadLong alike.
        std::int32_t int32;
        std::int64_t int64;
    } rows[] = {
        {"00", 0x00, 0, 0, 0},
        {"7f", 0x7f, 127, 127, 127},
        {"e0", 0xe0, -32, -32, -32},
        {"ff", 0xff, -1, -1, -1},
        {"cc ff", 0xff, 255, 255, 255},
        {"cd ff ff", 0xff, -1, 65535, 65535},
        {"ce 00 01 00 02", 0x02, 2, 65538, 65538},
        {"ce ff ff ff ff", 0xff, -1, -1, 4294967295LL},
        {"cf 00 00 00 01 00 00 00 00", 0x00, 0, 0, 4294967296LL},
        {"cf ff ff ff ff ff ff ff ff", 0xff, -1, -1, -1},
        {"cf 80 00 00 00 00 00 00 01", 0x01, 1, 1, std::numeric_limits<std::int64_t>::min() + 1},
        {"d0 fe", 0xfe, -2, -2, -2},
        {"d0 80", 0x80, -128, -128, -128},
        {"d0 7f", 0x7f, 127, 127, 127},
        {"d1 ff 38", 0x38, -200, -200, -200},
        {"d1 80 00", 0x00, -32768, -32768, -32768},
        {"d2 80 00 00 00", 0x00, 0, std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::min()},
        {"d2 ff fe ff ff", 0xff, -1, -65537, -65537},
        {"d3 80 00 00 00 00 00 00 00", 0x00, 0, 0, std::numeric_limits<std::int64_t>::min()},
        {"d3 ff ff ff ff 7f ff ff ff", 0xff, -1, 0x7fffffff, -2147483649LL},
    };
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(ToString(kind) + ": " + row.hex);
            std::uint8_t int8 = 0;
            std::int16_t int16 = 0;
            std::int32_t int32 = 0;
            std::int32_t longValue = 0;
            std::int64_t int64 = 0;
            // A read consumes the value, so each width gets its own Input. The temporary lives
            // until the end of the statement, long enough for the call.
            EXPECT_TRUE(Input(kind, row.hex).decoder.ReadInt8(int8));
            EXPECT_TRUE(Input(kind, row.hex).decoder.ReadInt16(int16));
            EXPECT_TRUE(Input(kind, row.hex).decoder.ReadInt32(int32));
            EXPECT_TRUE(Input(kind, row.hex).decoder.ReadLong(longValue));
            EXPECT_TRUE(Input(kind, row.hex).decoder.ReadInt64(int64));
            EXPECT_EQ(int8, row.int8);
            EXPECT_EQ(int16, row.int16);
            // Cutting can change the sign: d3 with -2147483649 has the low 32 bits 7f ff ff ff, so
            // the result is 2147483647.
            EXPECT_EQ(int32, row.int32);
            EXPECT_EQ(longValue, row.int32);
            EXPECT_EQ(int64, row.int64);
        }
    }
}

// Whatever the encoder writes for a width, the reader of that width gives back.
TEST(MessagePackDecoderTest, IntegerBoundariesRoundTrip)
{
    // The values stand on both sides of the points where the encoded form changes, such as 127 and
    // 128, or -32 and -33.
    const std::int64_t boundaries[] = {0,
                                       1,
                                       127,
                                       128,
                                       255,
                                       256,
                                       32767,
                                       32768,
                                       65535,
                                       65536,
                                       2147483647,
                                       2147483648LL,
                                       4294967295LL,
                                       4294967296LL,
                                       std::numeric_limits<std::int64_t>::max(),
                                       -1,
                                       -32,
                                       -33,
                                       -128,
                                       -129,
                                       -32768,
                                       -32769,
                                       -2147483648LL,
                                       -2147483649LL,
                                       std::numeric_limits<std::int64_t>::min()};
    for (std::int64_t v : boundaries)
    {
        SCOPED_TRACE(v);
        stream::MemoryStream stream(64);
        msgpack::MessagePackEncoder encoder;
        encoder.SetStream(&stream);
        // The casts keep the low bits, so one boundary exercises the narrow writers with other
        // values: -129 ends in the byte 7f and goes to WriteInt8 as 127, while WriteInt16 still
        // gets -129.
        ASSERT_TRUE(encoder.WriteInt8(static_cast<std::uint8_t>(v)));
        ASSERT_TRUE(encoder.WriteInt16(static_cast<std::int16_t>(v)));
        ASSERT_TRUE(encoder.WriteInt32(static_cast<std::int32_t>(v)));
        ASSERT_TRUE(encoder.WriteLong(static_cast<std::int32_t>(v)));
        ASSERT_TRUE(encoder.WriteInt64(v));
        msgpack::MessagePackDecoder decoder;
        // The stream isn't rewound after writing, so reading has to begin at the first byte
        // written and not where the encoder stopped.
        decoder.SetStream(&stream);
        std::uint8_t int8 = 0;
        std::int16_t int16 = 0;
        std::int32_t int32 = 0;
        std::int32_t longValue = 0;
        std::int64_t int64 = 0;
        // The bytes carry no target width; for 1 they are just 01 five times. Only reading in the
        // order of writing pairs the values correctly.
        ASSERT_TRUE(decoder.ReadInt8(int8));
        ASSERT_TRUE(decoder.ReadInt16(int16));
        ASSERT_TRUE(decoder.ReadInt32(int32));
        ASSERT_TRUE(decoder.ReadLong(longValue));
        ASSERT_TRUE(decoder.ReadInt64(int64));
        EXPECT_EQ(int8, static_cast<std::uint8_t>(v));
        EXPECT_EQ(int16, static_cast<std::int16_t>(v));
        EXPECT_EQ(int32, static_cast<std::int32_t>(v));
        EXPECT_EQ(longValue, static_cast<std::int32_t>(v));
        EXPECT_EQ(int64, v);
        // Leftover bytes would mean that a read took less than its writer produced.
        EXPECT_EQ(stream.Remaining(), 0U);
    }
}

// Either real form can go into either target: a float widens exactly, a double is rounded to the
// nearest float.
TEST(MessagePackDecoderTest, RealsConvertBetweenWidths)
{
    // Widening keeps the error of the narrow form, so the float 0.1 is expected as the double of
    // 0.1F and not as 0.1. The largest double lies beyond the float range and becomes infinity.
    const struct
    {
        std::string hex;
        float asFloat;
        double asDouble;
    } rows[] = {
        {"ca 3f c0 00 00", 1.5F, 1.5},
        {"ca 80 00 00 00", -0.0F, -0.0},
        {"ca 3d cc cc cd", 0.1F, static_cast<double>(0.1F)},
        {"cb 3f b9 99 99 99 99 99 9a", 0.1F, 0.1},
        {"cb 7f ef ff ff ff ff ff ff", std::numeric_limits<float>::infinity(),
         std::numeric_limits<double>::max()},
        {"cb ff f0 00 00 00 00 00 00", -std::numeric_limits<float>::infinity(),
         -std::numeric_limits<double>::infinity()},
    };
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(ToString(kind) + ": " + row.hex);
            // No row expects 7, so a target left untouched is noticed.
            float f = 7;
            double d = 7;
            ASSERT_TRUE(Input(kind, row.hex).decoder.ReadFloat(f));
            ASSERT_TRUE(Input(kind, row.hex).decoder.ReadDouble(d));
            // Bits are compared because == treats -0.0 and 0.0 as equal and would miss a lost
            // sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(row.asFloat));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(row.asDouble));
        }
    }
    // A float is taken bit for bit, signalling NaN included.
    float nan = 0;
    ASSERT_TRUE(Input(StreamKind::kMemory, "ca 7f 80 00 01").decoder.ReadFloat(nan));
    // The quiet bit is clear in this pattern. A detour through double would usually set it and
    // give 0x7fc00001.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(nan), 0x7f800001U);
}

// Integral reals too come back as reals, bit for bit.
TEST(MessagePackDecoderTest, RealsRoundTrip)
{
    // Whole numbers such as 2.0 and 4294967296.0 would also fit an integer form, which ReadFloat
    // and ReadDouble refuse. The last entry is a NaN with an extra low bit set, to show that its
    // payload survives.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             2.0,
                             -300.0,
                             1.5,
                             1e300,
                             4294967296.0,
                             -9223372036854775808.0,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             std::bit_cast<double>(0x7ff8000000000001ULL)};
    for (double v : values)
    {
        SCOPED_TRACE(v);
        stream::MemoryStream stream(32);
        msgpack::MessagePackEncoder encoder;
        encoder.SetStream(&stream);
        // Kept for the comparison below, so precision lost by narrowing isn't blamed on the
        // encoder or decoder. The smallest denormal double, for one, is already 0.0F here.
        const auto single = static_cast<float>(v);
        ASSERT_TRUE(encoder.WriteFloat(single));
        ASSERT_TRUE(encoder.WriteDouble(v));
        msgpack::MessagePackDecoder decoder;
        decoder.SetStream(&stream);
        float f = 7;
        double d = 7;
        ASSERT_TRUE(decoder.ReadFloat(f));
        ASSERT_TRUE(decoder.ReadDouble(d));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(single));
        // NaN is unequal to itself, so only a comparison of bits can pass for the last value.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(v));
    }
}

} // namespace
} // namespace nolva::net::io::test
