// Lengths and counts in the MessagePack decoder: strings and byte strings of each header, strings into a
// caller's buffer, nil as empty, payload reads, and counts or lengths larger than the bytes left.
#include "net/io/msgpack/MessagePackDecoder.h"

#include "IoTestSupport.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/stream/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolva::net::io::test
{
namespace
{

// Feeds hand-written MessagePack bytes to the decoder and checks how it treats lengths and counts:
// what it accepts, what it refuses, and how far it moves in the stream. Most tests repeat their
// rows for each stream kind, since the decoder must behave alike whether it reads in place or
// through Read calls. Output variables start with a value that no correct result has, so an
// untouched target can be told from a written one.
TEST(MessagePackDecoderLengthTest, StringsOfEachHeader)
{
    // One more than 16 bits can hold, so the length needs the four-byte form 00 01 00 00.
    const std::string big(65536, 'q');
    // The same three letters come behind each header form, so a longer form than necessary is
    // accepted too. The row with a zero byte gives its size of 4 explicitly, because a plain
    // literal would end at that byte.
    const struct
    {
        std::string name;
        Bytes bytes;
        std::string expected;
    } rows[] = {
        {"fixstr empty", FromHex("a0"), ""},
        {"fixstr", FromHex("a3 61 62 63"), "abc"},
        {"str8", FromHex("d9 03 61 62 63"), "abc"},
        {"str16", FromHex("da 00 03 61 62 63"), "abc"},
        {"str32", FromHex("db 00 00 00 03 61 62 63"), "abc"},
        {"bytes unchanged", FromHex("a4 00 ff c3 a9"), std::string("\0\xff\xc3\xa9", 4)},
        {"str32 of 65536", Concat(FromHex("db 00 01 00 00"), Bytes(big.begin(), big.end())), big},
        {"nil", FromHex("c0"), ""},
    };
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(ToString(kind) + ": " + row.name);
            // The appended 07 is the integer 7. Reading it back afterwards proves that the string
            // took exactly its own bytes, no more and no less.
            Input in(kind, Concat(row.bytes, FromHex("07")));
            std::string text = "previous";
            ASSERT_TRUE(in.decoder.ReadString(text));
            EXPECT_EQ(text, row.expected);
            std::int32_t sentinel = 0;
            EXPECT_TRUE(in.decoder.ReadInt32(sentinel));
            EXPECT_EQ(sentinel, 7);
        }
    }
}

// The caller learns the length only from the terminator, written when there is room for it.
TEST(MessagePackDecoderLengthTest, StringIntoABuffer)
{
    // Three letters fit a size of 3 without a terminator, and get one from size 4 on. Size 2 is
    // refused with nothing written. An empty string succeeds even with size 0, where there is no
    // room for a terminator.
    const struct
    {
        std::string hex;
        std::size_t size;
        bool ok;
        std::string expected;
    } rows[] = {
        {"a3 61 62 63", 3, true, "abc##"},
        {"a3 61 62 63", 4, true, std::string("abc\0#", 5)},
        {"d9 03 61 62 63", 5, true, std::string("abc\0#", 5)},
        {"a3 61 62 63", 2, false, "#####"},
        {"a0", 0, true, "#####"},
        {"a0", 1, true, std::string("\0####", 5)},
        {"c0", 5, false, "#####"},
    };
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(ToString(kind) + ": " + row.hex + " into " + std::to_string(row.size));
            Input in(kind, row.hex);
            // Always five bytes, whatever size the decoder is told, so the '#' marks beyond that
            // size reveal a write past the limit.
            char buffer[5] = {'#', '#', '#', '#', '#'};
            EXPECT_EQ(in.decoder.ReadString(buffer, row.size), row.ok);
            EXPECT_EQ(std::string(buffer, sizeof(buffer)), row.expected);
        }
    }
    // Nil is no string here, and stays to be read.
    Input in(StreamKind::kMemory, "c0");
    char buffer[4];
    EXPECT_FALSE(in.decoder.ReadString(buffer, sizeof(buffer)));
    EXPECT_TRUE(in.decoder.ReadNil());
}

TEST(MessagePackDecoderLengthTest, NilReadsAsEmptyStringAndEmptyBytesOnly)
{
    std::string text = "previous";
    EXPECT_TRUE(Input(StreamKind::kMemory, "c0").decoder.ReadString(text));
    EXPECT_EQ(text, "");
    std::size_t length = 99;
    EXPECT_TRUE(Input(StreamKind::kMemory, "c0").decoder.ReadBytesBegin(length));
    EXPECT_EQ(length, 0U);

    // ReadBool does not take nil as false: it fails, leaves the flag alone, and leaves the nil for
    // ReadNil.
    Input in(StreamKind::kMemory, "c0");
    bool flag = true;
    EXPECT_FALSE(in.decoder.ReadBool(flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(in.decoder.ReadNil());
}

TEST(MessagePackDecoderLengthTest, BytesAreReadFromTheCurrentPayloadOnly)
{
    for (StreamKind kind : kAllStreamKinds)
    {
        SCOPED_TRACE(ToString(kind));
        // A byte string of four bytes, 05 to 08, followed by the integer 9, which becomes readable
        // only once the payload is done.
        Input in(kind, "c4 04 05 06 07 08 09");
        std::size_t length = 0;
        ASSERT_TRUE(in.decoder.ReadBytesBegin(length));
        EXPECT_EQ(length, 4U);

        // The payload byte 05 is no value: no typed read may start inside the payload.
        std::int32_t number = 0;
        // The refused read must also consume nothing, or the payload read below would miss its
        // first byte.
        EXPECT_FALSE(in.decoder.ReadInt32(number));
        // More than the payload holds is refused without reading.
        char bytes[8] = {};
        EXPECT_FALSE(in.decoder.ReadBytes(bytes, 5));
        // A read of zero bytes succeeds and does not move within the payload.
        EXPECT_TRUE(in.decoder.ReadBytes(bytes, 0));
        ASSERT_TRUE(in.decoder.ReadBytes(bytes, 1));
        ASSERT_TRUE(in.decoder.ReadBytes(bytes + 1, 3));
        EXPECT_EQ(ToHex(Bytes(bytes, bytes + 4)), "05 06 07 08");
        EXPECT_TRUE(in.decoder.ReadBytesEnd());

        // Past the payload there is no byte string to read from.
        EXPECT_FALSE(in.decoder.ReadBytes(bytes, 1));
        ASSERT_TRUE(in.decoder.ReadInt32(number));
        EXPECT_EQ(number, 9);
    }
    // The sizes sit on both sides of the limits of one-byte and two-byte lengths, 255 to 256 and
    // 65535 to 65536, and include the empty payload.
    for (const std::size_t size : {0U, 31U, 32U, 255U, 256U, 65535U, 65536U})
    {
        SCOPED_TRACE("bin of " + std::to_string(size));
        Bytes payload(size);
        for (std::size_t i = 0; i < size; ++i)
        {
            // Only the low byte is kept: index 20 gives 260, stored as 4. As 13 is odd, 256
            // neighbouring bytes are all different, so a shifted or dropped byte would show.
            payload[i] = static_cast<std::uint8_t>(i * 13);
        }
        // Starts with no room, so the encoder's writes have to grow the stream.
        stream::MemoryStream stream(0);
        msgpack::MessagePackEncoder encoder;
        encoder.SetStream(&stream);
        ASSERT_TRUE(encoder.WriteBytes(payload.data(), static_cast<std::uint32_t>(size)));
        msgpack::MessagePackDecoder decoder;
        decoder.SetStream(&stream);
        std::size_t length = 99;
        ASSERT_TRUE(decoder.ReadBytesBegin(length));
        ASSERT_EQ(length, size);
        Bytes read(size);
        ASSERT_TRUE(decoder.ReadBytes(read.data(), size));
        EXPECT_EQ(read, payload);
        // The length and the payload together used up what the encoder wrote.
        EXPECT_EQ(stream.Remaining(), 0U);
    }
}

// A count that cannot fit the bytes left (one per element, two per entry) or a non-negative int32 is refused.
TEST(MessagePackDecoderLengthTest, CountsAreCheckedAgainstTheBytesLeft)
{
    // Rows come in pairs around the limit: a map of 15 entries needs at least 30 bytes, so 29 are
    // refused and 30 pass. A count of 2^31 - 1 fits an int32 but not the single byte left, while
    // 2^31 and above do not fit an int32 at all.
    const struct
    {
        std::string name;
        Bytes bytes;
        bool map;
        bool ok;
        std::int32_t size;
    } rows[] = {
        {"fixarray 15, 14 left", Concat(FromHex("9f"), Bytes(14, 1)), false, false, 0},
        {"fixarray 15, 15 left", Concat(FromHex("9f"), Bytes(15, 1)), false, true, 15},
        {"array16 3, 2 left", FromHex("dc 00 03 01 02"), false, false, 0},
        {"array16 3, 3 left", FromHex("dc 00 03 01 02 03"), false, true, 3},
        {"array16 256", Concat(FromHex("dc 01 00"), Bytes(256, 1)), false, true, 256},
        {"array16 256 alone", FromHex("dc 01 00"), false, false, 0},
        {"array32 2^31 - 1", FromHex("dd 7f ff ff ff 01"), false, false, 0},
        {"array32 2^31", FromHex("dd 80 00 00 00 01"), false, false, 0},
        {"array32 2^32 - 1", FromHex("dd ff ff ff ff 01"), false, false, 0},
        {"array32 2, 2 left", FromHex("dd 00 00 00 02 01 02"), false, true, 2},
        {"fixmap 15, 29 left", Concat(FromHex("8f"), Bytes(29, 1)), true, false, 0},
        {"fixmap 15, 30 left", Concat(FromHex("8f"), Bytes(30, 1)), true, true, 15},
        {"map16 2, 3 left", FromHex("de 00 02 01 02 03"), true, false, 0},
        {"map16 2, 4 left", FromHex("de 00 02 01 02 03 04"), true, true, 2},
        {"map32 2^31", FromHex("df 80 00 00 00 01 01"), true, false, 0},
        {"map32 2^32 - 1", FromHex("df ff ff ff ff 01 01"), true, false, 0},
    };
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(ToString(kind) + ": " + row.name);
            Input in(kind, row.bytes);
            // No row expects -7, so finding it afterwards shows that a refused count leaves the
            // caller's variable alone.
            std::int32_t size = -7;
            const bool ok = row.map ? in.decoder.ReadMapBegin(size) : in.decoder.ReadArrayBegin(size);
            EXPECT_EQ(ok, row.ok);
            EXPECT_EQ(size, row.ok ? row.size : -7);
            // The element, key, value and end calls succeed even after a refused count and for an
            // array as for a map, so their result says nothing about whether the header was valid.
            EXPECT_TRUE(in.decoder.ReadArrayElementBegin(0) && in.decoder.ReadArrayElementEnd(0) &&
                        in.decoder.ReadArrayEnd() && in.decoder.ReadMapKeyBegin(0) &&
                        in.decoder.ReadMapKeyEnd(0) && in.decoder.ReadMapValueBegin(0) &&
                        in.decoder.ReadMapValueEnd(0) && in.decoder.ReadMapEnd());
        }
    }
}

// A length past the bytes left fails before anything is copied; the string target is unchanged.
TEST(MessagePackDecoderLengthTest, LengthsAreCheckedAgainstTheBytesLeft)
{
    // Selects the read call and, with it, which output must stay unchanged.
    enum class Target
    {
        kString,
        kBuffer,
        kBytes,
    };
    // Most rows announce five bytes with four left. The others announce 2^32 - 1, where a 32-bit
    // sum of position and length would wrap: 5 + 0xffffffff gives 4, which would look as if it
    // fitted.
    const struct
    {
        std::string hex;
        Target target;
    } rows[] = {
        {"a5 61 62 63 64", Target::kString},       {"d9 05 61 62 63 64", Target::kString},
        {"da 00 05 61 62 63 64", Target::kString}, {"db ff ff ff ff 61 62 63 64", Target::kString},
        {"a5 61 62 63 64", Target::kBuffer},       {"c4 05 01 02 03 04", Target::kBytes},
        {"c5 00 05 01 02 03 04", Target::kBytes},  {"c6 ff ff ff ff 01 02 03 04", Target::kBytes},
    };
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(ToString(kind) + ": " + row.hex);
            Input in(kind, row.hex);
            if (row.target == Target::kString)
            {
                std::string text = "previous";
                EXPECT_FALSE(in.decoder.ReadString(text));
                EXPECT_EQ(text, "previous");
            }
            else if (row.target == Target::kBuffer)
            {
                // Eight bytes are room enough for the announced five, so the refusal can only come
                // from the bytes lacking in the stream.
                std::vector<char> buffer(8, '#');
                EXPECT_FALSE(in.decoder.ReadString(buffer.data(), buffer.size()));
                EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "########");
            }
            else
            {
                std::size_t length = 99;
                EXPECT_FALSE(in.decoder.ReadBytesBegin(length));
                EXPECT_EQ(length, 99U);
            }
        }
    }
}

// Values are taken one after the other with no read-ahead: the stream holds exactly what is not yet read.
TEST(MessagePackDecoderLengthTest, ReadsNoFurtherThanTheValue)
{
    // The ten bytes hold 256 in three bytes, a one-letter string in two, a byte string of two in
    // four, and true in one. The positions checked below are the running sums of these.
    stream::MemoryStream stream(16);
    const Bytes bytes = FromHex("cd 01 00 a1 41 c4 02 01 02 c3");
    stream.Append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    std::int32_t tag = 0;
    // Takes the header byte off the stream, hence position 1. The ReadInt32 that follows works
    // from that byte and fetches only the two value bytes, 01 00, ending at 3.
    ASSERT_TRUE(decoder.GetNextType(tag));
    EXPECT_EQ(stream.ReadPosition(), 1U);
    std::int32_t number = 0;
    ASSERT_TRUE(decoder.ReadInt32(number));
    EXPECT_EQ(number, 256);
    EXPECT_EQ(stream.ReadPosition(), 3U);
    EXPECT_EQ(decoder.Remaining(), 7U);
    std::string text;
    ASSERT_TRUE(decoder.ReadString(text));
    EXPECT_EQ(stream.ReadPosition(), 5U);
    std::size_t length = 0;
    ASSERT_TRUE(decoder.ReadBytesBegin(length));
    // Only the two header bytes are gone; the payload stays in the stream until ReadBytes asks for
    // it.
    EXPECT_EQ(stream.ReadPosition(), 7U);
    char payload[2];
    ASSERT_TRUE(decoder.ReadBytes(payload, 2));
    bool flag = false;
    // Works without a ReadBytesEnd in between, because the payload has been read in full.
    ASSERT_TRUE(decoder.ReadBool(flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(decoder.Remaining(), 0U);
}

} // namespace
} // namespace nolva::net::io::test
