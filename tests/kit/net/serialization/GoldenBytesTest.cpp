// Byte-exact examples of the object stream, both directions: every row of the type-tag table, the protocol
// examples, the value forms that differ from the obvious one, and strings with and without the converter.
#include "SerializationTestSupport.h"
#include "TestClasses.h"

#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::serialization::test
{
namespace
{

using namespace nolva::net::object;

// One row drives both tests: the write test encodes what write returns and compares it with bytes,
// and the read test decodes bytes and compares the result with read, or with write when read is
// empty. A row therefore needs at least one of the two functions. Rows use designated
// initializers, which must follow the order of the members here, and each member has a default, so
// a row names just what it needs.
struct GoldenCase
{
    const char* name = nullptr;
    // The object written; empty for rows that only read.
    std::function<ObjectPtr()> write{};
    // Hex text with spaces for grouping. The write test passes it through NormalHex before
    // comparing it with the encoder's output, and the read test turns it into input with FromHex.
    std::string bytes{};
    // What reading the bytes gives, when it is not the object written.
    std::function<ObjectPtr()> read{};
    // Put in force by a ScopedConverter for the length of the row, on writing and on reading. It
    // decides how string bytes travel: "\xE3\x81\x82" passes unchanged with kNone, while "\xE9"
    // becomes C3 A9 with the default.
    Converter converter = Converter::kDefault;
    // The class that must own the id 0x12345678 for the row.
    std::function<MetaClass*()> claim{};
    // The class the reader expects; Object when empty.
    std::function<const MetaClass*()> expected{};
};

// Captures the arguments by value, so the returned function stays usable after Make has returned,
// and each call of it builds a new object. The argument types are deduced from the call, which is
// why rows cast small integers: -1 alone would be captured as an int.
template <class T, class... Args>
std::function<ObjectPtr()> Make(Args... args)
{
    return [=] { return std::make_shared<T>(args...); };
}

// The fields travel in name order, not in the order of the arguments: ("abc", 5) is written as 92
// 05 A3 61 62 63, with the count ahead of the name.
ObjectPtr MakeTwoProperties(std::string name, int count)
{
    auto object = std::make_shared<TwoProperties>();
    object->m_name = std::move(name);
    object->m_count = count;
    return object;
}

// The two parameter classes go into the header as their class ids, 92 FB F1, and the value follows
// in its own array as 91 07. FB and F1 are the short forms of -5 and -15, which the full headers
// of these classes carry as FF FF FF FB and FF FF FF F1.
ObjectPtr MakeGenericPair()
{
    auto object = std::make_shared<GenericPair>();
    object->m_parameterClasses = {MetaClassT<Int32Number>::GetInstance(),
                                  MetaClassT<StringObject>::GetInstance()};
    object->m_value = 7;
    return object;
}

MetaClass* TwoPropertiesClass() { return MetaClassT<TwoProperties>::GetInstance(); }

MetaClass* GenericPairClass() { return MetaClassT<GenericPair>::GetInstance(); }

// Most rows start with a msgpack extension of four data bytes: D6, the type tag, then the class id
// in big-endian order. The value follows in its shortest form, so int32 300 is D6 04 FF FF FF FB
// and then CD 01 2C. The time point row shows the scaling: 15,000,000 ticks travel as 1500 (CD 05
// DC), which is 10,000 ticks to a millisecond. Each test calls this function for itself and so
// works on its own table.
std::vector<GoldenCase> Cases()
{
    // Shared by the container rows, whose lambdas copy the pointer and so keep the number alive
    // after this function returns. As an element it takes seven bytes, D6 04 FF FF FF FB 01.
    const ObjectPtr one = std::make_shared<Int32Number>(1);
    return {
        {.name = "tag 0: a null object is a bare nil", .write = [] { return ObjectPtr(); }, .bytes = "C0"},
        {.name = "tag 1: bool", .write = Make<BoolObject>(true), .bytes = "D6 01 FF FF FF F3 C3"},
        {.name = "tag 2: int8 -1 is the unsigned byte",
         .write = Make<Int8Number>(static_cast<signed char>(-1)),
         .bytes = "D6 02 FF FF FF FF CC FF"},
        {.name = "tag 3: int16",
         .write = Make<Int16Number>(static_cast<short>(-200)),
         .bytes = "D6 03 FF FF FF FD D1 FF 38"},
        {.name = "tag 4: int32 300", .write = Make<Int32Number>(300), .bytes = "D6 04 FF FF FF FB CD 01 2C"},
        {.name = "tag 5: int64",
         .write = Make<Int64Number>(4294967296LL),
         .bytes = "D6 05 FF FF FF F7 CF 00 00 00 01 00 00 00 00"},
        {.name = "tag 6: uint8",
         .write = Make<UInt8Number>(static_cast<unsigned char>(200)),
         .bytes = "D6 06 FF FF FF FE CC C8"},
        {.name = "tag 7: uint16",
         .write = Make<UInt16Number>(static_cast<unsigned short>(300)),
         .bytes = "D6 07 FF FF FF FC CD 01 2C"},
        {.name = "tag 8: uint32",
         .write = Make<UInt32Number>(70000U),
         .bytes = "D6 08 FF FF FF FA CE 00 01 11 70"},
        {.name = "tag 8: uint32 max travels as the int32 -1",
         .write = Make<UInt32Number>(4294967295U),
         .bytes = "D6 08 FF FF FF FA FF"},
        {.name = "tag 9: uint64",
         .write = Make<UInt64Number>(4294967296ULL),
         .bytes = "D6 09 FF FF FF F6 CF 00 00 00 01 00 00 00 00"},
        {.name = "tag 10: float",
         .write = Make<FloatNumber>(1.5F),
         .bytes = "D6 0A FF FF FF F5 CA 3F C0 00 00"},
        {.name = "tag 10: an integral float stays a float",
         .write = Make<FloatNumber>(2.0F),
         .bytes = "D6 0A FF FF FF F5 CA 40 00 00 00"},
        {.name = "tag 11: an integral double stays a double",
         .write = Make<DoubleNumber>(-3.0),
         .bytes = "D6 0B FF FF FF F4 CB C0 08 00 00 00 00 00 00"},
        {.name = "tag 11: double",
         .write = Make<DoubleNumber>(-2.5),
         .bytes = "D6 0B FF FF FF F4 CB C0 04 00 00 00 00 00 00"},
        {.name = "tag 12: char", .write = Make<CharObject>('A'), .bytes = "D6 0C FF FF FF F2 41"},
        {.name = "tag 13: string",
         .write = Make<StringObject>(std::string("abc")),
         .bytes = "D6 0D FF FF FF F1 A3 61 62 63"},
        {.name = "tag 14 is never written: a byte array is an object with one property",
         .write = Make<ByteArrayObject>(ByteArray{1, 2, 3}),
         .bytes = "D6 0F FF FF FF F0 91 C4 03 01 02 03"},
        {.name = "tag 14 header reads as a byte array",
         .bytes = "D6 0E FF FF FF F0 C4 03 01 02 03",
         .read = Make<ByteArrayObject>(ByteArray{1, 2, 3})},
        {.name = "tag 15: an object with two properties",
         .write = [] { return MakeTwoProperties("abc", 5); },
         .bytes = "D6 0F 12 34 56 78 92 05 A3 61 62 63",
         .claim = TwoPropertiesClass},
        {.name = "tag 15: an object of fixed-size members, in name order",
         .write =
             []
         {
             auto object = std::make_shared<Scalars>();
             object->m_a = true;
             // Travels as CC FF, the unsigned byte 255, as in the int8 row, and has to come back
             // as -1 for the read test to pass.
             object->m_b = -1;
             object->m_c = -200;
             object->m_d = 70000;
             // One below the smallest int32, so the shorter signed forms cannot hold it and the
             // eight-byte form D3 FF FF FF FF 7F FF FF FF is needed.
             object->m_e = -2147483649LL;
             object->m_f = 1.5F;
             object->m_g = -2.5;
             // Written as the single byte FF, the same form that the uint32 maximum takes, and not
             // as CE FF FF FF FF. The read test expects the original value back from it.
             object->m_h = 0xFFFFFFFFUL;
             return object;
         },
         .bytes = "D6 0F 7E 57 01 01 98 C3 CC FF D1 FF 38 CE 00 01 11 70 D3 FF FF FF FF 7F FF FF FF "
                  "CA 3F C0 00 00 CB C0 04 00 00 00 00 00 00 FF"},
        {.name = "tag 16: vector",
         .write =
             [one] {
                 // Elements are written as whole objects, each with its own header after the count
                 // 92. Object properties of fixed-size types, by contrast, travel as bare values.
                 return std::make_shared<ObjectVectorObject>(ObjectVector{one, ToObject("x")});
             },
         .bytes = "D6 10 FF FF FF EF 92 D6 04 FF FF FF FB 01 D6 0D FF FF FF F1 A1 78"},
        {.name = "tag 17: list with a null",
         .write =
             [one] {
                 // The null still counts as an element, so the header says 92, and it takes one
                 // byte, C0, without a class header.
                 return std::make_shared<ObjectListObject>(ObjectList{one, nullptr});
             },
         .bytes = "D6 11 FF FF FF EE 92 D6 04 FF FF FF FB 01 C0"},
        {.name = "tag 18: set",
         .write = [one] { return std::make_shared<ObjectSetObject>(ObjectSet{one}); },
         .bytes = "D6 12 FF FF FF ED 91 D6 04 FF FF FF FB 01"},
        {.name = "tag 19: map",
         .write =
             [one] {
                 // With a single entry the expected bytes do not depend on the order in which the
                 // map is walked. The key comes first, then the value, each with its own header.
                 return std::make_shared<ObjectMapObject>(ObjectMap{{ToObject("k"), one}});
             },
         .bytes = "D6 13 FF FF FF EC 81 D6 0D FF FF FF F1 A1 6B D6 04 FF FF FF FB 01"},
        {.name = "tag 20: time point in milliseconds",
         .write = Make<TimePointObject>(TimePoint(Ticks(15'000'000))),
         .bytes = "D6 14 FF FF FF E9 CD 05 DC"},
        {.name = "tag 21: generic object",
         .write = MakeGenericPair,
         .bytes = "D6 15 12 34 56 78 92 FB F1 91 07",
         .claim = GenericPairClass},
        {.name = "metaclass value of a built-in class",
         .write = [] { return Borrow(MetaClassT<Int32Number>::GetInstance()); },
         .bytes = "D6 0F FF FF FF EA 91 FB",
         .expected = MetaClassClass},
        {.name = "metaclass value of a described class",
         .write = [] { return Borrow(MetaClassT<TwoProperties>::GetInstance()); },
         .bytes = "D6 0F FF FF FF EA 91 CE 12 34 56 78",
         .claim = TwoPropertiesClass,
         .expected = MetaClassClass},
        {.name = "tag 15 with class id 0 reads as a null",
         .bytes = "D6 0F 00 00 00 00 90 C0",
         .read = [] { return ObjectPtr(); }},
        {.name = "long number: tag 4, read back as an int32 number",
         .write = Make<LongNumber>(5L),
         .bytes = "D6 04 FF FF FF F9 05",
         .read = Make<Int32Number>(5)},
        {.name = "unsigned long number: tag 15 with one property",
         .write = Make<ULongNumber>(7UL),
         .bytes = "D6 0F FF FF FF F8 91 07"},
        {.name = "string without converter passes byte for byte",
         .write = Make<StringObject>(std::string("\xE3\x81\x82")),
         .bytes = "D6 0D FF FF FF F1 A3 E3 81 82",
         .converter = Converter::kNone},
        {.name = "string through the default converter",
         .write = Make<StringObject>(std::string("\xE9")),
         .bytes = "D6 0D FF FF FF F1 A2 C3 A9"},
        {.name = "string property through the default converter",
         .write = [] { return MakeTwoProperties("\xE9", 5); },
         .bytes = "D6 0F 12 34 56 78 92 05 A2 C3 A9",
         .claim = TwoPropertiesClass},
        {.name = "empty string without converter",
         .write = Make<StringObject>(std::string()),
         .bytes = "D6 0D FF FF FF F1 A0",
         .converter = Converter::kNone},
        {.name = "empty string with the default converter",
         .write = Make<StringObject>(std::string()),
         .bytes = "D6 0D FF FF FF F1 A0"},
        {.name = "nil string reads as empty without converter",
         .bytes = "D6 0D FF FF FF F1 C0",
         .read = Make<StringObject>(std::string()),
         .converter = Converter::kNone},
        {.name = "nil string reads as empty with the default converter",
         .bytes = "D6 0D FF FF FF F1 C0",
         .read = Make<StringObject>(std::string())},
    };
}

TEST(GoldenBytesTest, WritesTheBytesOfEveryCase)
{
    for (const GoldenCase& c : Cases())
    {
        // Rows without an object to write describe input forms that are only read here, such as
        // the tag 14 header or a nil in place of a string.
        if (!c.write)
        {
            continue;
        }
        SCOPED_TRACE(c.name);
        ScopedConverter converter(c.converter);
        if (c.claim)
        {
            // 305419896 is 0x12345678, the bytes 12 34 56 78 in the rows. TwoProperties and
            // GenericPair both use this id in different rows, so it is claimed again for each row,
            // and before the write that puts it into the header.
            ClaimClassId(c.claim(), 305419896);
        }
        // The shared pointer keeps the object alive while Encode works on the raw pointer. In the
        // tag 0 row it is empty, so Encode receives null and must still succeed with a nil.
        const ObjectPtr object = c.write();
        Bytes bytes;
        EXPECT_TRUE(Encode(object.get(), bytes));
        EXPECT_EQ(ToHex(bytes), NormalHex(c.bytes));
    }
}

TEST(GoldenBytesTest, ReadsTheObjectOfEveryCase)
{
    for (const GoldenCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        ScopedConverter converter(c.converter);
        if (c.claim)
        {
            ClaimClassId(c.claim(), 305419896);
        }
        // A separate read result is needed where the round trip changes the class: LongNumber 5 is
        // written with tag 4 and its own class id, but the tag decides on reading, so an
        // Int32Number comes back.
        const ObjectPtr expected = c.read ? c.read() : c.write();
        const Decoded decoded = Decode(FromHex(c.bytes), c.expected ? c.expected() : nullptr);
        EXPECT_TRUE(decoded.ok);
        // The decoded object is a new instance, so the two are compared by their dumps and not by
        // address.
        EXPECT_EQ(Dump(decoded.object), Dump(expected));
        // A correct object is not enough; the whole input must be used up. In the class id 0 row
        // this means that the empty array header 90 and the nil C0 after it are both consumed.
        EXPECT_EQ(decoded.remaining, 0U);
    }
}

// The metaclass read is the registered singleton itself, never a copy.
TEST(GoldenBytesTest, MetaClassValueReadsAsTheRegisteredMetaClass)
{
    const Decoded decoded = Decode(FromHex("D6 0F FF FF FF EA 91 FB"), MetaClassClass());
    ASSERT_TRUE(decoded.ok);
    // Compares addresses, which the table test does not do: there, equal dumps are enough. The id
    // byte FB is -5, the class id of Int32Number.
    EXPECT_EQ(decoded.object.get(), MetaClassT<Int32Number>::GetInstance());
}

} // namespace
} // namespace nolva::net::serialization::test
