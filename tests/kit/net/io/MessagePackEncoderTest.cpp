// The bytes the MessagePack encoder writes: every integer boundary of each width, strings, bins, container
// headers and object headers at each size step, and how a stream that refuses bytes fails the write.
#include "net/io/msgpack/MessagePackEncoder.h"

#include "IoTestSupport.h"
#include "net/stream/MemoryStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace nolva::net::io::test
{
namespace
{

using msgpack::MessagePackEncoder;

// Checks the encoder's output byte for byte. A case pairs a name and a write call with the
// expected hex text, and ExpectBytes runs the call on two new encoders, one over a MemoryStream
// and one over a PlainStream. Small helpers build the integer cases, while the other tests spell
// out their lambdas or compare raw bytes for long payloads. The short-write test uses a
// LimitedStream instead, which takes a set number of bytes. An encoder needs SetStream before its
// first write, and the last test shows what happens without it.
struct WriteCase
{
    std::string name;
    std::function<bool(Encoder&)> write;
    std::string expected;
};

// Writes through a MemoryStream (in place) and through a plain stream (virtual Write); both must agree.
void ExpectBytes(const std::string& name, const std::function<bool(Encoder&)>& write, const Bytes& expected)
{
    SCOPED_TRACE(name);
    stream::MemoryStream memory(0);
    MessagePackEncoder toMemory;
    toMemory.SetStream(&memory);
    // The callable runs twice, here and on the plain stream, so it must give the same output on
    // both calls. It is not kept after this function returns, which lets callers capture locals by
    // reference.
    EXPECT_TRUE(write(toMemory));
    // Fetched after the write, since writing can change both the data and the size.
    const auto* data = reinterpret_cast<const std::uint8_t*>(memory.Data());
    // Compared as a plain condition, so a failure names the case but doesn't print payloads that
    // can exceed 65536 bytes.
    EXPECT_TRUE(Bytes(data, data + memory.Size()) == expected);

    PlainStream plain;
    MessagePackEncoder toPlain;
    toPlain.SetStream(&plain);
    EXPECT_TRUE(write(toPlain));
    EXPECT_TRUE(plain.Written() == expected);
}

// The variant for short outputs: comparing hex text makes a failure show both byte sequences.
void ExpectBytes(const WriteCase& c)
{
    SCOPED_TRACE(c.name);
    stream::MemoryStream memory(0);
    MessagePackEncoder toMemory;
    toMemory.SetStream(&memory);
    EXPECT_TRUE(c.write(toMemory));
    const auto* data = reinterpret_cast<const std::uint8_t*>(memory.Data());
    // The texts must match character for character, so expected values are written as ToHex prints
    // them, in lowercase with a single space between bytes.
    EXPECT_EQ(ToHex(Bytes(data, data + memory.Size())), c.expected);

    PlainStream plain;
    MessagePackEncoder toPlain;
    toPlain.SetStream(&plain);
    EXPECT_TRUE(c.write(toPlain));
    EXPECT_EQ(ToHex(plain.Written()), c.expected);
}

// The lambda keeps its own copy of v, so the case stays valid after the helper returns.
// std::to_string promotes the byte to int, so 0x80 is named 128 and not printed as a character.
WriteCase Int8(std::uint8_t v, std::string hex)
{
    return {"WriteInt8 " + std::to_string(v), [v](Encoder& e) { return e.WriteInt8(v); }, std::move(hex)};
}
// Takes a signed value, so unlike Int8 it can produce the negative forms.
WriteCase Int16(std::int16_t v, std::string hex)
{
    return {"WriteInt16 " + std::to_string(v), [v](Encoder& e) { return e.WriteInt16(v); }, std::move(hex)};
}
WriteCase Int32(std::int32_t v, std::string hex)
{
    return {"WriteInt32 " + std::to_string(v), [v](Encoder& e) { return e.WriteInt32(v); }, std::move(hex)};
}
// Takes the same type as Int32 but calls WriteLong, which lets one row of values check both
// writers.
WriteCase Long(std::int32_t v, std::string hex)
{
    return {"WriteLong " + std::to_string(v), [v](Encoder& e) { return e.WriteLong(v); }, std::move(hex)};
}
WriteCase Int64(std::int64_t v, std::string hex)
{
    return {"WriteInt64 " + std::to_string(v), [v](Encoder& e) { return e.WriteInt64(v); }, std::move(hex)};
}

// A negative number passed as a byte loses its sign: -32 arrives as 224 and is written as "cc e0",
// where WriteInt16 would write -32 as the single byte e0. Values up to 0x7f need no prefix.
TEST(MessagePackEncoderTest, Int8IsAlwaysAnUnsignedByte)
{
    const WriteCase cases[] = {
        Int8(0x00, "00"),
        Int8(0x7f, "7f"),
        Int8(0x80, "cc 80"),
        Int8(static_cast<std::uint8_t>(-1), "cc ff"),
        Int8(static_cast<std::uint8_t>(-32), "cc e0"),
    };
    for (const auto& c : cases)
    {
        ExpectBytes(c);
    }
}

// Non-negative values use the unsigned forms and negative ones the signed forms. So 128 fits
// behind cc in one byte, while -129 no longer fits in a signed byte and becomes "d1 ff 7f".
TEST(MessagePackEncoderTest, Int16TakesTheSmallestForm)
{
    const WriteCase cases[] = {
        Int16(0, "00"),         Int16(127, "7f"),         Int16(128, "cc 80"),     Int16(255, "cc ff"),
        Int16(256, "cd 01 00"), Int16(32767, "cd 7f ff"), Int16(-1, "ff"),         Int16(-32, "e0"),
        Int16(-33, "d0 df"),    Int16(-128, "d0 80"),     Int16(-129, "d1 ff 7f"), Int16(-32768, "d1 80 00"),
    };
    for (const auto& c : cases)
    {
        ExpectBytes(c);
    }
}

TEST(MessagePackEncoderTest, Int32AndLongTakeTheSmallestForm)
{
    // Neighbouring values bracket each change of form. 65535 still fits two bytes after cd, 65536
    // needs four after ce; 70000 is 0x00011170, written with the high byte first.
    const struct
    {
        std::int32_t value;
        std::string hex;
    } rows[] = {
        {0, "00"},
        {127, "7f"},
        {128, "cc 80"},
        {200, "cc c8"},
        {255, "cc ff"},
        {256, "cd 01 00"},
        {65535, "cd ff ff"},
        {65536, "ce 00 01 00 00"},
        {70000, "ce 00 01 11 70"},
        {std::numeric_limits<std::int32_t>::max(), "ce 7f ff ff ff"},
        {-1, "ff"},
        {-32, "e0"},
        {-33, "d0 df"},
        {-128, "d0 80"},
        {-129, "d1 ff 7f"},
        {-200, "d1 ff 38"},
        {-32768, "d1 80 00"},
        {-32769, "d2 ff ff 7f ff"},
        {std::numeric_limits<std::int32_t>::min(), "d2 80 00 00 00"},
    };
    for (const auto& row : rows)
    {
        ExpectBytes(Int32(row.value, row.hex));
        // The same expected bytes as for WriteInt32, so a difference between the two writers fails
        // here.
        ExpectBytes(Long(row.value, row.hex));
    }
}

// The form depends on the value, not on the 64-bit parameter. 4294967295 still fits the unsigned
// 32-bit form ce and one more needs cf; on the negative side -2147483648 uses d2 and one less
// needs d3.
TEST(MessagePackEncoderTest, Int64TakesTheSmallestForm)
{
    const WriteCase cases[] = {
        Int64(0, "00"),
        Int64(127, "7f"),
        Int64(128, "cc 80"),
        Int64(255, "cc ff"),
        Int64(256, "cd 01 00"),
        Int64(65535, "cd ff ff"),
        Int64(65536, "ce 00 01 00 00"),
        Int64(4294967295LL, "ce ff ff ff ff"),
        Int64(4294967296LL, "cf 00 00 00 01 00 00 00 00"),
        Int64(std::numeric_limits<std::int64_t>::max(), "cf 7f ff ff ff ff ff ff ff"),
        Int64(-1, "ff"),
        Int64(-32, "e0"),
        Int64(-33, "d0 df"),
        Int64(-128, "d0 80"),
        Int64(-129, "d1 ff 7f"),
        Int64(-32768, "d1 80 00"),
        Int64(-32769, "d2 ff ff 7f ff"),
        Int64(-2147483648LL, "d2 80 00 00 00"),
        Int64(-2147483649LL, "d3 ff ff ff ff 7f ff ff ff"),
        Int64(std::numeric_limits<std::int64_t>::min(), "d3 80 00 00 00 00 00 00 00"),
    };
    for (const auto& c : cases)
    {
        ExpectBytes(c);
    }
}

// An object header is d6, one byte from the first argument and four bytes from the second, high
// byte first. WriteObjectBegin(21, 0) gives 15 hex and four zero bytes, and -5 becomes ff ff ff
// fb. Of 0x1ff only the low byte ff is written.
TEST(MessagePackEncoderTest, ScalarsAndObjectHeaders)
{
    // Reals are expected as their IEEE 754 bits after ca or cb. 1.5F is 0x3fc00000, -0.0F keeps
    // its sign bit as 0x80000000, and the NaN keeps its lowest bit.
    const WriteCase cases[] = {
        {"nil", [](Encoder& e) { return e.WriteNil(); }, "c0"},
        {"true", [](Encoder& e) { return e.WriteBool(true); }, "c3"},
        {"false", [](Encoder& e) { return e.WriteBool(false); }, "c2"},
        {"float 1.5", [](Encoder& e) { return e.WriteFloat(1.5F); }, "ca 3f c0 00 00"},
        {"float -0", [](Encoder& e) { return e.WriteFloat(-0.0F); }, "ca 80 00 00 00"},
        {"double 1.5", [](Encoder& e) { return e.WriteDouble(1.5); }, "cb 3f f8 00 00 00 00 00 00"},
        {"double 0.1", [](Encoder& e) { return e.WriteDouble(0.1); }, "cb 3f b9 99 99 99 99 99 9a"},
        // Integral reals keep their real forms (msgpack-c's packer would write them as integers).
        {"float 0", [](Encoder& e) { return e.WriteFloat(0.0F); }, "ca 00 00 00 00"},
        {"float 2", [](Encoder& e) { return e.WriteFloat(2.0F); }, "ca 40 00 00 00"},
        {"float -1", [](Encoder& e) { return e.WriteFloat(-1.0F); }, "ca bf 80 00 00"},
        {"float 2^64", [](Encoder& e) { return e.WriteFloat(18446744073709551616.0F); }, "ca 5f 80 00 00"},
        {"float infinity", [](Encoder& e) { return e.WriteFloat(std::numeric_limits<float>::infinity()); },
         "ca 7f 80 00 00"},
        {"float NaN", [](Encoder& e) { return e.WriteFloat(std::bit_cast<float>(0x7fc00001U)); },
         "ca 7f c0 00 01"},
        {"double 0", [](Encoder& e) { return e.WriteDouble(0.0); }, "cb 00 00 00 00 00 00 00 00"},
        {"double -0", [](Encoder& e) { return e.WriteDouble(-0.0); }, "cb 80 00 00 00 00 00 00 00"},
        {"double 300", [](Encoder& e) { return e.WriteDouble(300.0); }, "cb 40 72 c0 00 00 00 00 00"},
        {"double -2^63", [](Encoder& e) { return e.WriteDouble(-9223372036854775808.0); },
         "cb c3 e0 00 00 00 00 00 00"},
        {"double 1e300", [](Encoder& e) { return e.WriteDouble(1e300); }, "cb 7e 37 e4 3c 88 00 75 9c"},
        {"object 15", [](Encoder& e) { return e.WriteObjectBegin(15, 0x12345678); }, "d6 0f 12 34 56 78"},
        {"object 21", [](Encoder& e) { return e.WriteObjectBegin(21, 0); }, "d6 15 00 00 00 00"},
        {"object built-in", [](Encoder& e) { return e.WriteObjectBegin(4, -5); }, "d6 04 ff ff ff fb"},
        {"object tag low bits", [](Encoder& e) { return e.WriteObjectBegin(0x1ff, 1); }, "d6 ff 00 00 00 01"},
    };
    for (const auto& c : cases)
    {
        ExpectBytes(c);
    }
}

// The header for the length, then the payload unchanged.
TEST(MessagePackEncoderTest, StringAndBinHeadersAtEachLengthStep)
{
    // Lengths sit on both sides of each header change. A string of 31 bytes puts its length into
    // the first byte (a0 + 1f = bf), and 32 needs "d9 20". Binary data has no such short form, so
    // even length 0 takes c4 and a length byte.
    const struct
    {
        std::uint32_t length;
        std::string stringHeader;
        std::string binHeader;
    } rows[] = {
        {0, "a0", "c4 00"},
        {1, "a1", "c4 01"},
        {31, "bf", "c4 1f"},
        {32, "d9 20", "c4 20"},
        {255, "d9 ff", "c4 ff"},
        {256, "da 01 00", "c5 01 00"},
        {65535, "da ff ff", "c5 ff ff"},
        {65536, "db 00 01 00 00", "c6 00 01 00 00"},
    };
    for (const auto& row : rows)
    {
        std::string text(row.length, '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            // Successive bytes differ by 7 modulo 256, so lost or shifted bytes show up. Index 0
            // gives a zero byte, which means a writer that stopped at a terminator instead of
            // using the length would fail.
            text[i] = static_cast<char>(i * 7);
        }
        const Bytes payload(text.begin(), text.end());
        const std::string length = std::to_string(row.length);
        // text is captured by reference, which avoids copying up to 65536 bytes into the callable;
        // it outlives the call.
        ExpectBytes(
            "WriteString(std::string) " + length, [&text](Encoder& e) { return e.WriteString(text); },
            Concat(FromHex(row.stringHeader), payload));
        // Passing pointer and length must give the same bytes as passing the std::string.
        ExpectBytes(
            "WriteString(data, length) " + length,
            [&text](Encoder& e)
            { return e.WriteString(text.data(), static_cast<std::uint32_t>(text.size())); },
            Concat(FromHex(row.stringHeader), payload));
        // The payload is the same as for the strings, so only the header tells the two kinds
        // apart.
        ExpectBytes(
            "WriteBytes " + length,
            [&text](Encoder& e)
            { return e.WriteBytes(text.data(), static_cast<std::uint32_t>(text.size())); },
            Concat(FromHex(row.binHeader), payload));
    }
}

// Only the header is written and no elements follow, so even the largest 32-bit count costs five
// bytes. Up to 15 the count is part of the first byte: 90 + 0f = 9f for arrays and 80 + 0f = 8f
// for maps.
TEST(MessagePackEncoderTest, ArrayAndMapHeadersAtEachSizeStep)
{
    const struct
    {
        std::uint32_t size;
        std::string arrayHeader;
        std::string mapHeader;
    } rows[] = {
        {0, "90", "80"},
        {15, "9f", "8f"},
        {16, "dc 00 10", "de 00 10"},
        {65535, "dc ff ff", "de ff ff"},
        {65536, "dd 00 01 00 00", "df 00 01 00 00"},
        {4294967295U, "dd ff ff ff ff", "df ff ff ff ff"},
    };
    for (const auto& row : rows)
    {
        const std::uint32_t size = row.size;
        // The braces build a WriteCase and so select the overload that compares hex text.
        ExpectBytes({"array " + std::to_string(size), [size](Encoder& e) { return e.WriteArrayBegin(size); },
                     row.arrayHeader});
        ExpectBytes({"map " + std::to_string(size), [size](Encoder& e) { return e.WriteMapBegin(size); },
                     row.mapHeader});
    }
}

// Properties, elements and entries follow each other with no markers.
TEST(MessagePackEncoderTest, StructureMarkersWriteNothing)
{
    ExpectBytes({"markers",
                 [](Encoder& e)
                 {
                     // The && chain stops at the first marker that reports failure, which then
                     // fails the case. The end calls come without matching begins, so the encoder
                     // must accept them without tracking nesting, and a null property pointer must
                     // do no harm.
                     return e.WriteObjectEnd() && e.WritePropertyBegin(0, nullptr) &&
                            e.WritePropertyEnd(0, nullptr) && e.WriteArrayElementBegin(0) &&
                            e.WriteArrayElementEnd(0) && e.WriteArrayEnd() && e.WriteMapKeyBegin(0) &&
                            e.WriteMapKeyEnd(0) && e.WriteMapValueBegin(0) && e.WriteMapValueEnd(0) &&
                            e.WriteMapEnd();
                 },
                 ""});
    ExpectBytes({"a small object",
                 [](Encoder& e)
                 {
                     // The caller writes the array header itself, as the object header holds no
                     // property count. In the result "d6 0f 00 00 00 07" is the object header, 92
                     // an array of two, 05 the first property and "a2 61 62" the string.
                     return e.WriteObjectBegin(15, 7) && e.WriteArrayBegin(2) &&
                            e.WritePropertyBegin(0, nullptr) && e.WriteInt32(5) &&
                            e.WritePropertyEnd(0, nullptr) && e.WritePropertyBegin(1, nullptr) &&
                            e.WriteString("ab") && e.WritePropertyEnd(1, nullptr) && e.WriteObjectEnd();
                 },
                 "d6 0f 00 00 00 07 92 05 a2 61 62"});
}

// Every cut of a multi-piece value fails it; the stream keeps what it took, and once a piece was cut short
// the rest of that value is not offered, so no payload follows a partial header.
TEST(MessagePackEncoderTest, ShortWriteFailsTheValueAtEveryCut)
{
    // Declared outside the table because a lambda there refers to it. 32 characters is the
    // shortest length with a two-byte string header, so a cut can fall inside the header.
    const std::string longText(32, 'x');
    const struct
    {
        std::string name;
        std::function<bool(Encoder&)> write;
        // The split follows the separate writes the encoder makes: the header is the first piece
        // and the payload the second. For the object header, "d6 0f" is one piece and the
        // four-byte number the other. Cases with no payload go out in a single write.
        std::string header;
        std::string payload;
    } cases[] = {
        {"string", [](Encoder& e) { return e.WriteString("abc"); }, "a3", "61 62 63"},
        {"long string", [&longText](Encoder& e) { return e.WriteString(longText); }, "d9 20",
         ToHex(Bytes(32, 'x'))},
        {"bytes", [](Encoder& e) { return e.WriteBytes("\x01\x02", 2); }, "c4 02", "01 02"},
        {"object header", [](Encoder& e) { return e.WriteObjectBegin(15, 0x12345678); }, "d6 0f",
         "12 34 56 78"},
        {"int64", [](Encoder& e) { return e.WriteInt64(-2147483649LL); }, "d3 ff ff ff ff 7f ff ff ff", ""},
        {"array", [](Encoder& e) { return e.WriteArrayBegin(65536); }, "dd 00 01 00 00", ""},
    };
    for (const auto& c : cases)
    {
        const Bytes header = FromHex(c.header);
        const Bytes full = Concat(header, FromHex(c.payload));
        // Runs up to and including the full size, so the last round is the one that succeeds.
        // "abc" takes four bytes in all, which gives budgets 0 to 4.
        for (std::size_t budget = 0; budget <= full.size(); ++budget)
        {
            SCOPED_TRACE(c.name + ", stream takes " + std::to_string(budget));
            LimitedStream stream(budget);
            MessagePackEncoder encoder;
            encoder.SetStream(&stream);
            // A value counts as written only when its last byte was taken; one byte short is still
            // a failure.
            EXPECT_EQ(c.write(encoder), budget == full.size());
            // Bytes taken before the cut stay in the stream; the encoder doesn't undo them.
            EXPECT_EQ(ToHex(stream.Written()),
                      ToHex(Bytes(full.begin(), full.begin() + static_cast<long>(budget))));
            const bool headerCut = budget < header.size();
            // For "abc" with budget 0 the header is cut and only one write is made. With budget 1
            // the header fits, so the payload is offered as a second write even though none of it
            // is taken.
            EXPECT_EQ(stream.Writes(), headerCut || header.size() == full.size() ? 1U : 2U);

            // The next value starts afresh.
            stream.Refill(1);
            // One byte of room is enough because nil is the single byte c0. Success here shows
            // that the encoder doesn't carry the earlier failure over to later values.
            EXPECT_TRUE(encoder.WriteNil());
        }
    }
}

// The calls cover a bare byte, an integer, a string, an object header and an array header, and
// must return false without a SetStream call. An array of size 0 fails too, since its header still
// needs a byte.
TEST(MessagePackEncoderTest, WithoutAStreamEveryValueFails)
{
    MessagePackEncoder encoder;
    EXPECT_FALSE(encoder.WriteNil());
    EXPECT_FALSE(encoder.WriteInt32(1));
    EXPECT_FALSE(encoder.WriteString("a"));
    EXPECT_FALSE(encoder.WriteObjectBegin(15, 1));
    EXPECT_FALSE(encoder.WriteArrayBegin(0));
}

} // namespace
} // namespace nolva::net::io::test
