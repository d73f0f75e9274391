// The value serializers behind property accessors: containers (empty, nil, refilled, duplicates), times,
// byte vectors, object references, metaclass pointers, narrow integers, keyed maps and wrappers held by
// value.
#include "SerializationTestSupport.h"
#include "TestClasses.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace nolva::net::serialization::test
{
namespace
{

using namespace nolva::net::object;

// "D6 0F <class id of T> 91": the start of a Box with its one property.
template <class T>
std::string BoxHeader()
{
    // The class id is taken from the metaclass at run time, so the expected bytes follow whatever
    // id the class has. The trailing space lets a caller append the property's bytes directly; 91
    // is the MessagePack head of a one-element array.
    return "D6 0F " + IdHex(MetaClassT<T>::GetInstance()->GetClassId()) + " 91 ";
}

// A four-byte extension header of type 04 whose payload FF FF FF FB is the class id -5, then the
// value 1 as one byte. Many cases splice it in where a complete object is expected.
const std::string kInt32One = "D6 04 FF FF FF FB 01";

// One row for ExpectRoundTrips: object must encode to bytes, and bytes must decode to object, or
// to read when encoding loses part of the value.
struct RoundTrip
{
    const char* name;
    ObjectPtr object;
    std::string bytes;
    // What reading gives, when not the object written.
    ObjectPtr read;
};

// The two directions are checked separately: decoding starts from the row's literal bytes, not
// from the encoder's output, so the same mistake in writer and reader cannot cancel out.
void ExpectRoundTrips(const RoundTrip* begin, const RoundTrip* end)
{
    for (const RoundTrip* c = begin; c != end; ++c)
    {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(ToHex(Encode(c->object)), NormalHex(c->bytes));
        const Decoded decoded = Decode(FromHex(c->bytes));
        EXPECT_TRUE(decoded.ok);
        // Decoding creates a new object, so contents are compared through Dump; comparing the
        // pointers would fail even on a correct read.
        EXPECT_EQ(Dump(decoded.object), Dump(c->read != nullptr ? c->read : c->object));
        // Nothing may be left over, which catches a reader that stops early but still reports
        // success.
        EXPECT_EQ(decoded.remaining, 0U);
    }
}

// B cannot be deduced and is named by the caller. T comes from the argument, which is why callers
// cast narrow integers to the exact type they want stored.
template <class B, class T>
ObjectPtr MakeBox(T value)
{
    auto box = std::make_shared<B>();
    box->m_value = std::move(value);
    return box;
}

TEST(ValueSerializerTest, EmptyContainersAreABareHeader)
{
    // The element count sits in the head byte: 90 is an array of 0 and 80 a map of 0. Vector, list
    // and set share the array form; only the map differs.
    const RoundTrip cases[] = {
        {"vector", std::make_shared<ObjectVectorObject>(), "D6 10 FF FF FF EF 90", nullptr},
        {"list", std::make_shared<ObjectListObject>(), "D6 11 FF FF FF EE 90", nullptr},
        {"set", std::make_shared<ObjectSetObject>(), "D6 12 FF FF FF ED 90", nullptr},
        {"map", std::make_shared<ObjectMapObject>(), "D6 13 FF FF FF EC 80", nullptr},
    };
    ExpectRoundTrips(std::begin(cases), std::end(cases));
}

TEST(ValueSerializerTest, NilWhereAContainerIsExpected)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool ok;
        ObjectPtr expected;
    };
    // C0 is nil in the place of the array or map head. List and set take it as no elements, while
    // vector and map reject it, so a change to one container must not be copied to the others
    // unchecked.
    const Case cases[] = {
        {"list reads empty", "D6 11 FF FF FF EE C0", true, std::make_shared<ObjectListObject>()},
        {"set reads empty", "D6 12 FF FF FF ED C0", true, std::make_shared<ObjectSetObject>()},
        {"vector fails", "D6 10 FF FF FF EF C0", false, nullptr},
        {"map fails", "D6 13 FF FF FF EC C0", false, nullptr},
    };
    nolva::test::LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Decode(FromHex(c.bytes));
        EXPECT_EQ(decoded.ok, c.ok);
        EXPECT_EQ(Dump(decoded.object), Dump(c.expected));
    }
}

TEST(ValueSerializerTest, ReadingIntoAFilledContainerEmptiesItFirst)
{
    // The old contents differ from the 1 being read, so any element that survived the read would
    // show up in the dump.
    const ObjectPtr two = ToObject(2);
    // An array head for one element followed by that element; the three array-like containers
    // below share it.
    const std::string one = "91 " + kInt32One;

    ObjectVectorObject vector(ObjectVector{two, two});
    ASSERT_TRUE(DecodeInto(FromHex("D6 10 FF FF FF EF " + one), vector).ok);
    EXPECT_EQ(Dump(&vector), Dump(std::make_shared<ObjectVectorObject>(ObjectVector{ToObject(1)})));

    ObjectListObject list(ObjectList{two, two});
    ASSERT_TRUE(DecodeInto(FromHex("D6 11 FF FF FF EE " + one), list).ok);
    EXPECT_EQ(Dump(&list), Dump(std::make_shared<ObjectListObject>(ObjectList{ToObject(1)})));

    ObjectSetObject set(ObjectSet{two});
    ASSERT_TRUE(DecodeInto(FromHex("D6 12 FF FF FF ED " + one), set).ok);
    EXPECT_EQ(Dump(&set), Dump(std::make_shared<ObjectSetObject>(ObjectSet{ToObject(1)})));

    ObjectMapObject map(ObjectMap{{two, two}});
    // The map needs its own bytes: 81 announces one pair, and the same encoded integer serves as
    // key and as value.
    ASSERT_TRUE(DecodeInto(FromHex("D6 13 FF FF FF EC 81 " + kInt32One + " " + kInt32One), map).ok);
    EXPECT_EQ(Dump(&map), Dump(std::make_shared<ObjectMapObject>(ObjectMap{{ToObject(1), ToObject(1)}})));
}

TEST(ValueSerializerTest, EqualSetElementsAndMapKeysKeepTheFirst)
{
    // The head 93 still counts three elements, so the reader must consume the duplicate 1 to reach
    // the 2; the set ends up with two.
    const Decoded set =
        Decode(FromHex("D6 12 FF FF FF ED 93 " + kInt32One + " " + kInt32One + " D6 04 FF FF FF FB 02"));
    ASSERT_TRUE(set.ok);
    EXPECT_EQ(Dump(set.object), Dump(std::make_shared<ObjectSetObject>(ObjectSet{ToObject(1), ToObject(2)})));

    // Both pairs have the key "k" (A1 6B), with the values 1 and 2. The later pair is read but
    // does not overwrite, so 1 stays. A bare 01 without a class header reads back as a signed
    // char, hence the cast in the expected map.
    const Decoded map = Decode(FromHex("D6 13 FF FF FF EC 82 A1 6B 01 A1 6B 02"));
    ASSERT_TRUE(map.ok);
    EXPECT_EQ(Dump(map.object), Dump(std::make_shared<ObjectMapObject>(
                                    ObjectMap{{ToObject("k"), ToObject(static_cast<signed char>(1))}})));
}

TEST(ValueSerializerTest, TimePointsTravelAsMillisecondsTakenTowardZero)
{
    const std::string header = BoxHeader<TimeBox>();
    // One millisecond is 10,000 ticks: 15,000,000 ticks give 1500, which is 05 DC after the
    // two-byte head CD. -15,000 ticks are -1.5 ms and give -1 (FF), where rounding down would give
    // -2. Rows that lose ticks carry a separate read value, because the original cannot come back.
    const RoundTrip cases[] = {
        {"1500 ms", MakeBox<TimeBox>(TimePoint(Ticks(15'000'000))), header + "CD 05 DC", nullptr},
        {"one tick is 0 ms", MakeBox<TimeBox>(TimePoint(Ticks(1))), header + "00",
         MakeBox<TimeBox>(TimePoint())},
        {"minus one tick is 0 ms", MakeBox<TimeBox>(TimePoint(Ticks(-1))), header + "00",
         MakeBox<TimeBox>(TimePoint())},
        {"-1.5 ms is -1 ms", MakeBox<TimeBox>(TimePoint(Ticks(-15'000))), header + "FF",
         MakeBox<TimeBox>(TimePoint(Ticks(-10'000)))},
    };
    ExpectRoundTrips(std::begin(cases), std::end(cases));
}

TEST(ValueSerializerTest, ByteVectors)
{
    const std::string header = BoxHeader<BytesBox>();
    // C4 is followed by a one-byte length and then the raw bytes, so 0 and FF pass through
    // unchanged.
    const RoundTrip cases[] = {
        {"empty", MakeBox<BytesBox>(ByteArray{}), header + "C4 00", nullptr},
        {"three bytes", MakeBox<BytesBox>(ByteArray{0, 0xFF, 7}), header + "C4 03 00 FF 07", nullptr},
    };
    ExpectRoundTrips(std::begin(cases), std::end(cases));

    BytesBox box;
    // Filled beforehand so that the nil read next has something to clear; an untouched member
    // would still hold two bytes.
    box.m_value = {1, 2};
    ASSERT_TRUE(DecodeInto(FromHex(header + "C0"), box).ok);
    EXPECT_TRUE(box.m_value.empty());
}

TEST(ValueSerializerTest, NarrowIntegersAndThe32BitLong)
{
    // The 8-bit types travel as unsigned bytes: -1 becomes CC FF, and 'A' is below 128, so it
    // needs no CC prefix. The long types go through a signed 32-bit value instead, so -1 is the
    // single byte FF, and 4294967295, which has the same 32 bits, is FF as well. The 64-bit
    // minimum takes D3 and all eight bytes.
    const RoundTrip cases[] = {
        {"uint8 200", MakeBox<UInt8Box>(static_cast<unsigned char>(200)), BoxHeader<UInt8Box>() + "CC C8",
         nullptr},
        {"int8 -1", MakeBox<Int8Box>(static_cast<signed char>(-1)), BoxHeader<Int8Box>() + "CC FF", nullptr},
        {"char 0xFF", MakeBox<CharBox>('\xFF'), BoxHeader<CharBox>() + "CC FF", nullptr},
        {"char A", MakeBox<CharBox>('A'), BoxHeader<CharBox>() + "41", nullptr},
        {"long -1", MakeBox<LongBox>(-1L), BoxHeader<LongBox>() + "FF", nullptr},
        {"unsigned long max", MakeBox<ULongBox>(4294967295UL), BoxHeader<ULongBox>() + "FF", nullptr},
        {"long long min", MakeBox<Int64Box>(std::numeric_limits<long long>::min()),
         BoxHeader<Int64Box>() + "D3 80 00 00 00 00 00 00 00", nullptr},
    };
    ExpectRoundTrips(std::begin(cases), std::end(cases));
}

TEST(ValueSerializerTest, VectorsOfLongsAndOfMetaClasses)
{
    // 4294967296 is 2^32, one more than 32 bits hold, so it takes CF and eight bytes. Each
    // metaclass is a nested object with a one-element array holding the class id it stands for; FB
    // is -5, the id seen in kInt32One. A null pointer is a plain C0 in its slot.
    const RoundTrip cases[] = {
        {"longs", MakeBox<LongsBox>(std::vector<long long>{1, -1, 4294967296LL}),
         BoxHeader<LongsBox>() + "93 01 FF CF 00 00 00 01 00 00 00 00", nullptr},
        {"metaclasses with a null",
         MakeBox<MetaClassesBox>(
             std::vector<const MetaClass*>{MetaClassT<Int32Number>::GetInstance(), nullptr}),
         BoxHeader<MetaClassesBox>() + "92 D6 0F FF FF FF EA 91 FB C0", nullptr},
    };
    ExpectRoundTrips(std::begin(cases), std::end(cases));
}

TEST(ValueSerializerTest, MetaClassPointerReadsAsTheRegisteredMetaClass)
{
    // The id has to be claimed before encoding and decoding, since the writer emits it and the
    // reader looks it up. 305419896 is 0x12345678, the four bytes after CE below.
    ClaimClassId(MetaClassT<TwoProperties>::GetInstance(), 305419896);
    const std::string bytes = BoxHeader<MetaClassBox>() + "D6 0F FF FF FF EA 91 CE 12 34 56 78";
    EXPECT_EQ(ToHex(Encode(MakeBox<MetaClassBox>(MetaClassT<TwoProperties>::GetInstance()))),
              NormalHex(bytes));

    MetaClassBox box;
    ASSERT_TRUE(DecodeInto(FromHex(bytes), box).ok);
    // The pointers themselves are compared: the read must yield the one registered instance, not a
    // look-alike.
    EXPECT_EQ(box.m_value, MetaClassT<TwoProperties>::GetInstance());

    // The box still holds the metaclass from the previous read, so this shows that nil resets the
    // pointer.
    ASSERT_TRUE(DecodeInto(FromHex(BoxHeader<MetaClassBox>() + "C0"), box).ok);
    EXPECT_EQ(box.m_value, nullptr);

    nolva::test::LogCapture log;
    // 7E 57 99 99 is 2119670169, an id without a registered metaclass. The read must fail and log
    // that number exactly once.
    EXPECT_FALSE(
        DecodeInto(FromHex(BoxHeader<MetaClassBox>() + "D6 0F FF FF FF EA 91 CE 7E 57 99 99"), box).ok);
    EXPECT_EQ(log.Count("MetaClass is not registered for classId=2119670169"), 1U);
}

TEST(ValueSerializerTest, KeyedMaps)
{
    // The rows follow std::map order, not the order of the initialiser: "b" (62) sorts before the
    // byte E9, because std::string compares characters as unsigned. E9 is written as the two UTF-8
    // bytes C3 A9, and 300 is 01 2C after CD.
    const RoundTrip cases[] = {
        {"string keys pass the converter",
         MakeBox<NamedMapBox>(std::map<std::string, ObjectPtr>{{"\xE9", ToObject(1)}, {"b", nullptr}}),
         BoxHeader<NamedMapBox>() + "82 A1 62 C0 A2 C3 A9 " + kInt32One, nullptr},
        {"int keys", MakeBox<NumberedMapBox>(std::map<int, ObjectPtr>{{-1, ToObject(1)}, {300, nullptr}}),
         BoxHeader<NumberedMapBox>() + "82 FF " + kInt32One + " CD 01 2C C0", nullptr},
    };
    ExpectRoundTrips(std::begin(cases), std::end(cases));
}

TEST(ValueSerializerTest, EmptyReferenceIsANilAndReadingANilReleasesTheOldObject)
{
    EXPECT_EQ(ToHex(Encode(std::make_shared<ChildBox>())), NormalHex(BoxHeader<ChildBox>() + "C0"));

    ChildBox box;
    box.m_value = std::make_shared<TwoProperties>();
    // A weak pointer observes the object without owning it. The box is the sole owner, so expiry
    // proves that the nil released the object and did not just hide it.
    const std::weak_ptr<TwoProperties> old = box.m_value;
    ASSERT_TRUE(DecodeInto(FromHex(BoxHeader<ChildBox>() + "C0"), box).ok);
    EXPECT_EQ(box.m_value, nullptr);
    EXPECT_TRUE(old.expired());
}

// A typed reference takes an instance of its class or of a derived class; anything else fails the read
// and leaves the member as it was.
TEST(ValueSerializerTest, TypedReferenceTakesItsClassOrADerivedOne)
{
    DerivedMessage derived;
    derived.m_z = 3;
    // The nested bytes come from the encoder and carry the derived class's own id, which tells the
    // reader what to create inside a BaseBox.
    const std::string derivedBytes = ToHex(Encode(&derived));

    BaseBox box;
    ASSERT_TRUE(DecodeInto(FromHex(BoxHeader<BaseBox>() + derivedBytes), box).ok);
    ASSERT_NE(dynamic_cast<DerivedMessage*>(box.m_value.get()), nullptr);
    EXPECT_EQ(box.m_value->m_z, 3);

    // Holding a second reference keeps the object alive, so the comparison after the failed read
    // is against a valid pointer.
    const std::shared_ptr<BaseMessage> held = box.m_value;
    nolva::test::LogCapture log;
    // The nested value is well formed but of an unrelated class, so it is the type check that
    // makes the read fail.
    EXPECT_FALSE(DecodeInto(FromHex(BoxHeader<BaseBox>() + kInt32One), box).ok);
    EXPECT_EQ(box.m_value, held);
}

TEST(ValueSerializerTest, WrapperHeldByValueIsReadInPlace)
{
    VectorBox box;
    // Although the wrapper is a plain member and not a pointer, its value still carries a complete
    // header of its own before the array.
    const std::string bytes = BoxHeader<VectorBox>() + "D6 10 FF FF FF EF 91 " + kInt32One;
    ASSERT_TRUE(DecodeInto(FromHex(bytes), box).ok);
    EXPECT_EQ(Dump(&box.m_value), Dump(std::make_shared<ObjectVectorObject>(ObjectVector{ToObject(1)})));
    EXPECT_EQ(ToHex(Encode(&box)), NormalHex(bytes));

    ListBox list;
    // One element is put in first, so that the nil has to empty the held list.
    list.m_value.m_value.push_back(ToObject(1));
    ASSERT_TRUE(DecodeInto(FromHex(BoxHeader<ListBox>() + "C0"), list).ok);
    EXPECT_TRUE(list.m_value.m_value.empty());
}

// An abstract class cannot be read without an instance: the read fails before any property value.
TEST(ValueSerializerTest, AbstractClassFailsBeforeAnyPropertyIsRead)
{
    const std::string bytes =
        "D6 0F " + IdHex(MetaClassT<AbstractShape>::GetInstance()->GetClassId()) + " 91 05";
    nolva::test::LogCapture log;
    const Decoded decoded = Decode(FromHex(bytes));
    EXPECT_FALSE(decoded.ok);
    // The one byte left is the property value 05: the failure comes after the header and array
    // head but before the value.
    EXPECT_EQ(decoded.remaining, 1U);
    EXPECT_EQ(
        log.Count(
            "Serializer::Deserialize. failed serializer="
            "nolva::net::serialization::serializer::GenericObjectSerializer metaClass=test.AbstractShape"),
        1U);

    // The same bytes succeed once the caller supplies the instance, although the header names
    // AbstractShape and not Square; 05 then lands in m_size.
    Square square;
    ASSERT_TRUE(DecodeInto(FromHex(bytes), square).ok);
    EXPECT_EQ(square.m_size, 5);
}

} // namespace
} // namespace nolva::net::serialization::test
