/*
 * Checks the wire bytes of engine arrays, sets, maps and strings in both directions through the
 * MessagePack encoder and decoder. WriteHex turns a value into hex text, ReadHex decodes hex into
 * an object the caller already holds, and Row packs both with a value and its expected bytes into
 * a table entry. Later tests start from hand-written hex and look at what is left in the target
 * after bad counts, wrong element types or deep nesting. The last test writes each value in three
 * ways and expects identical bytes.
 */
#include "Values/EngineContainerSerializers.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/stream/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/ValueCoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace
{

using namespace nolva::net;
using nolva::net::serialization::serializer::DynamicSerializerImpl;
using nolva::test::Bytes;
using nolva::test::FromHex;
using nolva::test::ToHex;

// A failed write is reported here as a test failure, but the hex is still returned, so the
// caller's comparison runs as well.
template <class X>
std::string WriteHex(const X& value)
{
    bool ok = false;
    const std::string hex = ToHex(nolva::test::WriteValue(value, true, &ok));
    EXPECT_TRUE(ok);
    return hex;
}

// The pointer passed on is not null, so the reader has to fill target itself and leave the pointer
// alone, even when the read fails. What target already holds matters, because readers append or
// merge. The result is returned and not asserted, since many callers expect false.
template <class X>
bool ReadHex(const std::string& hex, X& target, std::size_t chunk = SIZE_MAX)
{
    void* pointer = &target;
    const bool ok = nolva::test::ReadValue<X>(FromHex(hex), pointer, chunk);
    EXPECT_EQ(pointer, &target);
    return ok;
}

// One table row with its value type erased, so that arrays, sets and maps of different element
// types fit into one table.
struct Case
{
    const char* name;
    std::function<std::string()> write;
    std::string hex;
    std::function<bool(const std::string&, std::size_t chunk)> readBack;
    // Reports only whether the read succeeded, so a false result cannot come from a mere
    // difference in value.
    std::function<bool(const std::string&)> readCut;
};

template <class X>
bool Same(const X& a, const X& b)
{
    return a == b;
}
// Compares the pairs in iteration order, so equal contents in another order count as different.
// This is how the table checks that insertion order survives a round trip.
template <class K, class V>
bool Same(const TMap<K, V>& a, const TMap<K, V>& b)
{
    // Equal counts must be established first, because other is advanced once per pair of a and is
    // not tested against b.end().
    if (a.Num() != b.Num())
    {
        return false;
    }
    auto other = b.begin();
    for (const auto& pair : a)
    {
        if (!(pair.Key == other->Key) || !(pair.Value == other->Value))
        {
            return false;
        }
        ++other;
    }
    return true;
}
template <class E>
bool Same(const TSet<E>& a, const TSet<E>& b)
{
    return a.Array() == b.Array();
}

// The lambdas capture value by copy, since the parameter is gone when they run. Each read starts
// from a new X, so appending to old contents cannot disturb the comparison.
template <class X>
Case Row(const char* name, X value, const char* hex)
{
    return Case{name, [value] { return WriteHex(value); }, hex,
                [value](const std::string& h, std::size_t chunk)
                {
                    X back;
                    return ReadHex(h, back, chunk) && Same(back, value);
                },
                [](const std::string& h)
                {
                    X back;
                    return ReadHex(h, back);
                }};
}

TEST(EngineContainerSerializersTest, GoldenBytesBothWays)
{
    TMap<int, unsigned char> intBytes;
    intBytes.Add(7, static_cast<unsigned char>(9));
    TMap<FString, bool> named;
    named.Add(FString(u"a"), true);
    TMap<FString, FVector> places;
    places.Add(FString(u"\u00e9"), FVector(1, 2, 3));
    places.Add(FString(u"z"), FVector(0, 0, -1));
    TMap<int, FString> labels;
    labels.Add(-1, FString(u"m"));
    labels.Add(300, FString());
    // The header counts elements, not numbers: two FVector3f give 92 and then six floats, with no
    // header around each vector. Quaternions are constructed as X, Y, Z, W but written W first, so
    // FQuat4f(0, 0, 0, 1) begins with ca 3f 80 00 00, which is 1.0. Integers take the shortest
    // form: 127 is 7f, 128 is cc 80 and 300 is cd 01 2c.
    const Case cases[] = {
        Row("empty array", TArray<int>(), "90"),
        Row("empty set", TSet<int>(), "90"),
        Row("empty map", TMap<int, int>(), "80"),
        Row("bytes are integers, not a bin", TArray<unsigned char>{1, 200}, "92 01 cc c8"),
        Row("booleans", TArray<bool>{true, false}, "92 c3 c2"),
        Row("identity FQuat4f, W first", TArray<FQuat4f>{FQuat4f(0, 0, 0, 1)},
            "91 ca 3f 80 00 00 ca 00 00 00 00 ca 00 00 00 00 ca 00 00 00 00"),
        Row("FQuat, W first", TArray<FQuat>{FQuat(1, 0, 0, 0)},
            "91 cb 00 00 00 00 00 00 00 00 cb 3f f0 00 00 00 00 00 00 cb 00 00 00 00 00 00 00 00 cb 00 00 00 "
            "00 00 00 "
            "00 00"),
        Row("two FVector3f under a count of 2", TArray<FVector3f>{FVector3f(1, 2, 3), FVector3f(0, 0, 0)},
            "92 ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00 ca 00 00 00 00 ca 00 00 00 00 ca 00 00 00 00"),
        Row("rotators", TArray<FRotator3f>{FRotator3f(1, 2, 3)},
            "91 ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00"),
        Row("ints of every width", TArray<int>{0, -1, 127, 128, -33, 70000, -2147483647 - 1},
            "97 00 ff 7f cc 80 d0 df ce 00 01 11 70 d2 80 00 00 00"),
        Row("floats", TArray<float>{1.5f}, "91 ca 3f c0 00 00"),
        Row("strings", TArray<FString>{FString(u"Hi"), FString(), FString(u"\u00e9")},
            "93 a2 48 69 a0 a2 c3 a9"),
        Row("int to byte", intBytes, "81 07 09"),
        Row("string to bool", named, "81 a1 61 c3"),
        Row("string to vector in insertion order", places,
            "82 a2 c3 a9 cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 cb 40 08 00 00 00 00 00 00 "
            "a1 7a cb 00 00 00 00 00 00 00 00 cb 00 00 00 00 00 00 00 00 cb bf f0 00 00 00 00 00 00"),
        Row("int to string", labels, "82 ff a1 6d cd 01 2c a0"),
        Row("set of int", TSet<int>{5}, "91 05"),
        Row("set of strings", TSet<FString>{FString(u"b"), FString(u"a")}, "92 a1 62 a1 61"),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(), nolva::test::NormalHex(c.hex));
        EXPECT_TRUE(c.readBack(c.hex, SIZE_MAX));
        EXPECT_TRUE(c.readBack(c.hex, 1));
        const Bytes bytes = FromHex(c.hex);
        // A one-byte body such as 90 has no cuts to try here; the empty input is checked after the
        // loop.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) // every cut-short body fails cleanly
        {
            SCOPED_TRACE(cut);
            EXPECT_FALSE(c.readCut(ToHex(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)))));
        }
        EXPECT_FALSE(c.readCut(""));
    }
}

// A failed read is not rolled back: elements and pairs completed before the bad byte stay in the
// target, and the one being read is left out.
TEST(EngineContainerSerializersTest, ReadersAppendMergeAndKeepWhatWasComplete)
{
    // Starts non-empty to tell appending from replacing: 91 02 must give {1, 2}, not {2}.
    TArray<int> ints{1};
    EXPECT_TRUE(ReadHex("91 02", ints));
    EXPECT_EQ(ints, (TArray<int>{1, 2}));
    EXPECT_FALSE(ReadHex("92 01 c3", ints)); // appends 1, then fails on the boolean
    EXPECT_EQ(ints, (TArray<int>{1, 2, 1}));

    TArray<FVector3f> vectors;
    // The header announces two vectors. The first is complete; the second has an X of 1.0, then
    // the integer 05 and nothing more.
    EXPECT_FALSE(ReadHex("92 ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00 ca 3f 80 00 00 05", vectors));
    ASSERT_EQ(vectors.Num(), 1); // the partly read element is dropped
    EXPECT_EQ(vectors[0], FVector3f(1, 2, 3));

    TMap<FString, int> byName;
    EXPECT_TRUE(ReadHex("82 a3 4b 65 79 01 a3 6b 65 79 02", byName)); // "Key" -> 1, "key" -> 2
    // FString keys compare without case, so the second pair lands on the first one's entry and
    // replaces the key's spelling together with the value.
    ASSERT_EQ(byName.Num(), 1);
    EXPECT_TRUE(byName.begin()->Key.Equals(FString(u"key"), ESearchCase::CaseSensitive));
    EXPECT_EQ(byName.begin()->Value, 2);
    TMap<int, int> byNumber;
    EXPECT_FALSE(ReadHex("82 a3 4b 65 79 01 a3 6b 65 79 02", byNumber)); // a str is not an int key
    EXPECT_EQ(byNumber.Num(), 0);
    byNumber.Add(4, 4);
    EXPECT_FALSE(ReadHex("82 01 0a 02 c3", byNumber));
    // The pair 1 -> 10 joins the existing 4 -> 4, while key 2 is dropped because its value is a
    // boolean.
    EXPECT_EQ(byNumber.Num(), 2);
    EXPECT_EQ(byNumber.FindRef(1), 10);

    TSet<FString> names{FString(u"Door")};
    EXPECT_TRUE(ReadHex("92 a4 44 4f 4f 52 a1 78", names)); // "DOOR" replaces "Door"
    EXPECT_EQ(names.Num(), 2);
    EXPECT_TRUE(names.begin()->Equals(FString(u"DOOR"), ESearchCase::CaseSensitive));

    TArray<unsigned char> bytes;
    // cd 01 02 is 258, or 1 * 256 + 2, so the byte kept is 2.
    EXPECT_TRUE(ReadHex("92 cd 01 02 ff", bytes)); // any integer, the low 8 bits
    EXPECT_EQ(bytes, (TArray<unsigned char>{2, 255}));
    TArray<float> floats;
    EXPECT_TRUE(ReadHex("91 cb 3f f8 00 00 00 00 00 00", floats));
    EXPECT_EQ(floats, (TArray<float>{1.5f}));
}

// An announced count has to be checked against the bytes left before memory is reserved: an
// element takes at least one byte and a pair at least two. Otherwise an eight-byte input could ask
// for room for two billion elements.
TEST(EngineContainerSerializersTest, HostileCountsFailBeforeReserving)
{
    struct Case
    {
        const char* name;
        const char* hex;
        // True where the bytes form a valid map: the map read then succeeds, while the array and
        // set reads must still fail.
        bool bValidMap;
    };
    // 0x7fffffff is the largest count a signed 32-bit number can hold, and 0x80000000 the first
    // that would turn negative. In 83 01 02 03 04, three pairs need at least six bytes but only
    // four follow.
    const Case cases[] = {
        {"array 32 of 0x7fffffff", "dd 7f ff ff ff 01 02 03", false},
        {"array 32 of 0x80000000", "dd 80 00 00 00 01 02 03", false},
        {"array 16 larger than the bytes left", "dc 00 05 01 02", false},
        {"map 32 of 0x7fffffff", "df 7f ff ff ff 01 02", false},
        {"map 32 of 0x80000000", "df 80 00 00 00 01 02", false},
        {"map of more pairs than bytes left allow", "83 01 02 03 04", false},
        {"nil for the whole container", "c0", false},
        {"a map where an array is expected", "81 01 02", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TArray<int> array;
        TMap<int, int> map;
        TSet<int> set;
        EXPECT_FALSE(ReadHex(c.hex, array));
        EXPECT_FALSE(ReadHex(c.hex, set));
        EXPECT_EQ(array.Max(), 0); // nothing was reserved
        EXPECT_EQ(set.Num(), 0);
        EXPECT_EQ(ReadHex(c.hex, map), c.bValidMap);
        EXPECT_EQ(map.Num(), c.bValidMap ? 1 : 0);
    }
}

// Max shows the allocation: exactly 3 for three elements, with no slack from step-by-step growth.
// A target that already has room for 10 keeps it.
TEST(EngineContainerSerializersTest, ReservesTheAnnouncedCountOnly)
{
    TArray<int> ints;
    EXPECT_TRUE(ReadHex("93 01 02 03", ints));
    EXPECT_EQ(ints.Max(), 3);
    TArray<int> roomy;
    roomy.Reserve(10);
    EXPECT_TRUE(ReadHex("93 01 02 03", roomy));
    EXPECT_EQ(roomy.Max(), 10);
    // A null pointer makes the reader create the container, which the caller then owns and must
    // delete as its exact type.
    void* made = nullptr;
    EXPECT_TRUE(nolva::test::ReadValue<TArray<int>>(FromHex("92 0a 0b"), made));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*static_cast<TArray<int>*>(made), (TArray<int>{10, 11}));
    delete static_cast<TArray<int>*>(made);
}

TEST(EngineContainerSerializersTest, ContainersOfObjects)
{
    using object::Object;
    using ObjectPtr = std::shared_ptr<Object>;
    const ObjectPtr text = std::make_shared<object::StringObject>();
    // Taken from Encode and not spelled out, so the checks below cover just what the container
    // adds around an object. A null element is the single byte c0.
    const std::string textHex = ToHex(nolva::test::Encode(text));
    TArray<ObjectPtr> objects{text, nullptr};
    EXPECT_EQ(WriteHex(objects), "92 " + textHex + " c0");
    TMap<FString, ObjectPtr> byName;
    byName.Add(FString(u"t"), text);
    EXPECT_EQ(WriteHex(byName), "81 a1 74 " + textHex);

    TArray<ObjectPtr> back;
    ASSERT_TRUE(ReadHex("92 " + textHex + " c0", back));
    ASSERT_EQ(back.Num(), 2);
    ASSERT_NE(back[0], nullptr);
    EXPECT_EQ(back[0]->GetMetaClass(), text->GetMetaClass());
    EXPECT_EQ(back[1], nullptr);
    TMap<int, ObjectPtr> byNumber;
    ASSERT_TRUE(ReadHex("81 05 " + textHex, byNumber));
    EXPECT_NE(byNumber.FindRef(5), nullptr);

    // Plain metaclasses and unknown ids share the registry, but only Object classes are made from a header.
    ASSERT_EQ((object::MetaClass::FindByClassId(object::MetaClassT<FVector, 0>::GetInstance()->GetClassId())),
              (object::MetaClassT<FVector, 0>::GetInstance()));
    ASSERT_EQ(
        (object::MetaClass::FindByClassId(object::MetaClassT<TArray<int>, 0>::GetInstance()->GetClassId())),
        (object::MetaClassT<TArray<int>, 0>::GetInstance()));
    nolva::test::LogCapture capture;
    struct Case
    {
        const char* name;
        std::string hex;
    };
    // The four bytes after d6 0f are the class id, highest byte first: ab 08 61 c6 is -1425514042,
    // the id of FVector. The last row loses three characters, which are a space and one byte.
    const Case cases[] = {
        {"the id of FVector", "91 d6 0f ab 08 61 c6 93 ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00"},
        {"the id of TArray<int>", "91 d6 0f bd d5 9e 23 91 90"},
        {"an unknown id", "91 d6 0f 12 34 56 78 90"},
        {"a cut-short object", "91 " + textHex.substr(0, textHex.size() - 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TArray<ObjectPtr> hostile;
        EXPECT_FALSE(ReadHex(c.hex, hostile));
        EXPECT_EQ(hostile.Num(), 0);
    }
    // Nested arrays of objects count towards the object stream's depth limit.
    std::string bomb;
    // Each repeat ends in 91, an array of one, so the next repeat becomes its only element and the
    // final 90 closes the chain. That makes 200 levels against a limit of 64.
    for (int i = 0; i < 200; ++i)
    {
        bomb += "d6 10 ff ff ff ef 91 ";
    }
    TArray<ObjectPtr> deep;
    EXPECT_FALSE(ReadHex("91 " + bomb + "90", deep));
    EXPECT_EQ(deep.Num(), 0);
    // A false result alone could mean bad bytes; the log line shows that the depth limit was
    // reached.
    EXPECT_TRUE(capture.Contains("nested deeper than 64"));
}

// An encoder that is not exactly the MessagePack encoder: every value goes through the interface.
class SubclassEncoder final : public io::msgpack::MessagePackEncoder
{
};

template <class X>
Bytes WriteThroughSubclass(const X& value)
{
    DynamicSerializerImpl<X> serializer;
    SubclassEncoder encoder;
    stream::MemoryStream stream(8);
    encoder.SetStream(&stream);
    EXPECT_TRUE(serializer.Serialize(encoder, nullptr, &value));
    Bytes bytes(stream.Available());
    stream.Read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
}

// Runs of numbers and short ASCII strings are written in place in one step; the bytes are those of the
// value-by-value path through the interface, and read back to the same values.
TEST(EngineContainerSerializersTest, EveryWritePathGivesTheSameBytes)
{
    struct PathCase
    {
        std::string name;
        std::function<void()> verify;
    };
    // Builds the check without running it, so a failure is reported under the SCOPED_TRACE of its
    // row.
    const auto paths = [](auto value)
    {
        return [value]
        {
            using X = decltype(value);
            const Bytes inPlace = nolva::test::WriteValue(value, true);
            EXPECT_EQ(ToHex(inPlace), ToHex(nolva::test::WriteValue(value, false)));
            EXPECT_EQ(ToHex(inPlace), ToHex(WriteThroughSubclass(value)));
            X back;
            void* target = &back;
            EXPECT_TRUE(nolva::test::ReadValue<X>(inPlace, target));
            // Compares encodings and not values: NaN is unequal to itself, and -0.0 equals 0.0, so
            // operator== would reject a correct NaN and miss a lost sign.
            EXPECT_EQ(ToHex(nolva::test::WriteValue(back, true)), ToHex(inPlace));
        };
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto text = [](std::size_t n, char16_t c) { return FString(std::u16string(n, c).c_str()); };
    // String lengths sit on the borders between header forms: 31 is the last to fit a one-byte
    // header, 32 to 255 add a length byte and 256 needs a two-byte length. U+007F is the last
    // ASCII character and U+0080 the first that takes two bytes in UTF-8. A one-byte array header
    // ends at 15 elements, so 17 vectors need the longer one.
    const PathCase cases[] = {
        {"no vectors", paths(TArray<FVector>{})},
        {"doubles of every kind",
         paths(TArray<FVector>{FVector(-0.0, nan, inf), FVector(1e300, -1e-300, 3)})},
        {"floats", paths(TArray<FVector3f>{FVector3f(1.5f, -0.0f, 1e30f)})},
        {"rotators", paths(TArray<FRotator>{FRotator(10, 20, 30), FRotator(-1, -2, -3)})},
        {"float rotators", paths(TArray<FRotator3f>{FRotator3f(1, 2, 3)})},
        {"quaternions W first", paths(TArray<FQuat>{FQuat(0.1, 0.2, 0.3, 0.9)})},
        {"float quaternions", paths(TArray<FQuat4f>{FQuat4f(1, 2, 3, 4), FQuat4f(-1, -2, -3, -4)})},
        {"17 vectors (array 16 header)",
         paths(TArray<FVector>(std::vector<FVector>(17, FVector(1, 2, 3)).data(), 17))},
        {"strings of every path",
         paths(TArray<FString>{FString(), FString(u"a"), text(31, u'x'), text(32, u'y'), text(255, u'z'),
                               text(256, u'w'), text(257, u'v'), FString(u"caf\u00e9"),
                               FString(u"\U0001F600"), FString(u"\u007f"), FString(u"a\u0080b")})},
        {"a string with a NUL inside", paths(TArray<FString>{FString(u"ab\0cd", 5), FString(u"\0", 1)})},
        {"one string", paths(text(40, u'q'))},
        {"one vector", paths(FVector(-0.0, nan, 1e300))},
        {"one float rotator", paths(FRotator3f(1, -2, 3))},
        {"a map of vectors", paths(
                                 []
                                 {
                                     TMap<FString, FVector> map;
                                     map.Add(FString(u"a"), FVector(1, 2, 3));
                                     map.Add(FString(u"\u00e9"), FVector(4, 5, 6));
                                     return map;
                                 }())},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.verify();
    }
    // The NUL ends the text on every path.
    EXPECT_EQ(ToHex(nolva::test::WriteValue(FString(u"ab\0cd", 5), true)), "a2 61 62");
    EXPECT_EQ(ToHex(nolva::test::WriteValue(FString(u"ab\0cd", 5), false)), "a2 61 62");
}

} // namespace
