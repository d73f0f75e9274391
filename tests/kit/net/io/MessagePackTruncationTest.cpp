// Hostile input into the MessagePack decoder: each value cut short at every byte fails the read cleanly
// (nothing past the stream is touched, no target is half written), and the whole value still reads.
#include "net/io/msgpack/MessagePackDecoder.h"

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace nolva::net::io::test
{
namespace
{

// Feeds the decoder each proper prefix of an encoded value, on each stream kind in turn, and
// expects the read to fail, then feeds the full bytes and expects success with nothing left over.
// A row pairs hex bytes with a reader function, and the two must agree, since several readers
// compare against fixed contents such as "abc" or 256 and 5. Readers chain their steps with &&, so
// the first step that fails ends the read.
struct CutCase
{
    std::string name;
    std::string hex;
    // Reads the whole value; true when it arrived complete.
    std::function<bool(Decoder&)> read;
};

// Adapts a Decoder member function to the row's signature, with T deduced from its parameter. The
// value read is dropped, so number rows check only success and length.
template <class T>
std::function<bool(Decoder&)> Number(bool (Decoder::*read)(T&))
{
    return [read](Decoder& d)
    {
        T value{};
        return (d.*read)(value);
    };
}

// The target starts non-empty so that a clearing or partial write on failure shows up.
bool WholeString(Decoder& d)
{
    std::string text = "previous";
    const bool ok = d.ReadString(text);
    // A failed read leaves the target as it was.
    EXPECT_EQ(text, ok ? "abc" : "previous");
    return ok;
}

bool StringIntoBuffer(Decoder& d)
{
    char buffer[8] = {};
    return d.ReadString(buffer, sizeof(buffer)) && std::string(buffer) == "abc";
}

// The length is compared with 3 before ReadBytes runs, which keeps the copy inside the three-byte
// payload.
bool WholeBytes(Decoder& d)
{
    std::size_t length = 0;
    char payload[3];
    return d.ReadBytesBegin(length) && length == 3 && d.ReadBytes(payload, length) && d.ReadBytesEnd();
}

// A null metaclass counts as failure, so the rows use tag 4, which gives a class even when the id
// bytes are zero.
bool ObjectHeader(Decoder& d)
{
    const object::MetaClass* metaClass = nullptr;
    std::int32_t tag = 0;
    return d.ReadObjectBegin(metaClass, tag) && metaClass != nullptr && d.ReadObjectEnd();
}

// The first element takes three bytes (cd 01 00 is 256), so cuts fall inside an element as well as
// between elements.
bool ArrayOfTwo(Decoder& d)
{
    std::int32_t size = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    return d.ReadArrayBegin(size) && size == 2 && d.ReadInt32(a) && d.ReadInt32(b) && a == 256 && b == 5;
}

bool MapOfOne(Decoder& d)
{
    std::int32_t size = 0;
    std::string key;
    double value = 0;
    return d.ReadMapBegin(size) && size == 1 && d.ReadString(key) && d.ReadDouble(value) && key == "k" &&
           value == 1.5;
}

TEST(MessagePackTruncationTest, EveryCutFailsAndTheWholeValueReads)
{
    // In the "uint8 into int8" row, cc ff carries 255, beyond the signed 8-bit range, and the
    // whole read is still expected to succeed.
    const CutCase cases[] = {
        {"uint16", "cd 01 00", Number(&Decoder::ReadInt32)},
        {"uint32", "ce 00 01 00 00", Number(&Decoder::ReadInt32)},
        {"uint64", "cf 00 00 00 01 00 00 00 00", Number(&Decoder::ReadInt64)},
        {"int16", "d1 ff 38", Number(&Decoder::ReadInt16)},
        {"int64", "d3 ff ff ff ff 7f ff ff ff", Number(&Decoder::ReadInt64)},
        {"uint8 into int8", "cc ff", Number(&Decoder::ReadInt8)},
        {"float", "ca 3f c0 00 00", Number(&Decoder::ReadFloat)},
        {"double", "cb 3f f8 00 00 00 00 00 00", Number(&Decoder::ReadDouble)},
        {"fixstr", "a3 61 62 63", WholeString},
        {"str8", "d9 03 61 62 63", WholeString},
        {"str16", "da 00 03 61 62 63", WholeString},
        {"str32", "db 00 00 00 03 61 62 63", WholeString},
        {"str32 into a buffer", "db 00 00 00 03 61 62 63", StringIntoBuffer},
        {"bin8", "c4 03 01 02 03", WholeBytes},
        {"bin16", "c5 00 03 01 02 03", WholeBytes},
        {"bin32", "c6 00 00 00 03 01 02 03", WholeBytes},
        {"fixext 4", "d6 04 00 00 00 00", ObjectHeader},
        {"fixext 1", "d4 04 00", ObjectHeader},
        {"ext 8", "c7 04 04 00 00 00 00", ObjectHeader},
        {"ext 16", "c8 00 04 04 00 00 00 00", ObjectHeader},
        {"ext 32", "c9 00 00 00 04 04 00 00 00 00", ObjectHeader},
        {"array16", "dc 00 02 cd 01 00 05", ArrayOfTwo},
        {"array32", "dd 00 00 00 02 cd 01 00 05", ArrayOfTwo},
        {"map32", "df 00 00 00 01 a1 6b cb 3f f8 00 00 00 00 00 00", MapOfOne},
    };
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& c : cases)
        {
            const Bytes whole = FromHex(c.hex);
            // Starts at the empty stream and stops one byte short: cd 01 00 is tried with 0, 1 and
            // 2 bytes.
            for (std::size_t cut = 0; cut < whole.size(); ++cut)
            {
                SCOPED_TRACE(ToString(kind) + ": " + c.name + " cut to " + std::to_string(cut) + " bytes");
                Input in(kind, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
                EXPECT_FALSE(c.read(in.decoder));
            }
            SCOPED_TRACE(ToString(kind) + ": " + c.name + " whole");
            Input in(kind, whole);
            EXPECT_TRUE(c.read(in.decoder));
            EXPECT_EQ(in.decoder.Remaining(), 0U);
        }
    }
}

} // namespace
} // namespace nolva::net::io::test
