// The manager: layout of classes with bases, property order, bare values where an object is expected, type
// tags, the serializer table, header failures with their warnings, and failed writes.
#include "SerializationTestSupport.h"
#include "TestClasses.h"

#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/SerializationManager.h"
#include "net/serialization/TypeTag.h"
#include "net/serialization/serializer/ObjectSerializer.h"
#include "net/stream/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/TestStreams.h"

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include <charconv>
#include <cstdlib>
#include <string>

namespace nolva::net::serialization::test
{
namespace
{

using namespace nolva::net::object;
using serializer::DynamicSerializer;
using serializer::GenericObjectSerializer;

// The manager is one instance for the whole process, so a serializer registered in one test would
// still be in place for the next unless it is removed.
SerializationManager& Manager() { return *SerializationManager::GetInstance(); }

// The base part comes first even against name order: m_z is written before m_a. The array header
// 92 counts the properties of both classes together, so the value 1 and the text "x" give 92 01 A1
// 78.
TEST(SerializationManagerTest, DerivedClassCarriesItsBasePropertiesFirst)
{
    DerivedMessage message;
    message.m_z = 1;
    message.m_a = "x";
    const std::string bytes = "D6 0F " + IdHex(message.GetMetaClass()->GetClassId()) + " 92 01 A1 78";
    EXPECT_EQ(ToHex(Encode(&message)), NormalHex(bytes));

    const Decoded decoded = Decode(FromHex(bytes));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(Dump(decoded.object), Dump(&message));
}

// The second base is not at offset 0: its part is written and read at its own offset.
TEST(SerializationManagerTest, SecondBaseIsWrittenAndReadAtItsOffset)
{
    // The three fields hold different values, 1, -2 and true, written as 01 FE C3. A base part
    // taken from the wrong offset would therefore show up in the bytes as well as in the fields
    // read back.
    TaggedMessage message;
    message.m_z = 1;
    message.m_tag = -2;
    message.m_flag = true;
    const std::string bytes = "D6 0F " + IdHex(message.GetMetaClass()->GetClassId()) + " 93 01 FE C3";
    EXPECT_EQ(ToHex(Encode(&message)), NormalHex(bytes));

    const Decoded decoded = Decode(FromHex(bytes));
    ASSERT_TRUE(decoded.ok);
    // The fields are checked one by one on the concrete class, so the test does not depend on what
    // Dump prints for a class with two bases.
    const auto* read = dynamic_cast<const TaggedMessage*>(decoded.object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_z, 1);
    EXPECT_EQ(read->m_tag, -2);
    EXPECT_TRUE(read->m_flag);
}

TEST(SerializationManagerTest, PropertiesTravelInNameOrderNotRegistrationOrder)
{
    // The nested message travels before the room id, although the test sets them the other way
    // round. It is a whole object with its own header, D6 04 FF FF FF FB 01, followed by the bare
    // 09 of the room id.
    RelayMessage message;
    message.m_roomId = 9;
    message.m_messageToRelay = std::make_shared<Int32Number>(1);
    const std::string bytes =
        "D6 0F " + IdHex(message.GetMetaClass()->GetClassId()) + " 92 D6 04 FF FF FF FB 01 09";
    EXPECT_EQ(ToHex(Encode(&message)), NormalHex(bytes));

    const Decoded decoded = Decode(FromHex(bytes));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(Dump(decoded.object), Dump(&message));
}

// A class is generic through its base; the parameter list travels in the header, never as a property.
TEST(SerializationManagerTest, GenericThroughItsBase)
{
    // The header is followed by the parameter list 91 FB and then by the property array 92 07 A1
    // 78. The count 92 leaves the parameter list out, and m_value of the base comes before m_extra
    // although the names sort the other way.
    GenericChild message;
    message.m_parameterClasses = {MetaClassT<Int32Number>::GetInstance()};
    message.m_value = 7;
    message.m_extra = "x";
    const std::string bytes = "D6 15 " + IdHex(message.GetMetaClass()->GetClassId()) + " 91 FB 92 07 A1 78";
    EXPECT_EQ(ToHex(Encode(&message)), NormalHex(bytes));

    const Decoded decoded = Decode(FromHex(bytes));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(Dump(decoded.object), Dump(&message));
}

struct BareCase
{
    const char* name;
    std::string bytes;
    ObjectPtr expected;
};

// The message channel reads with the metaclass of Object: a bare value becomes the class its kind names.
TEST(SerializationManagerTest, BareValuesWhereAnyObjectIsExpected)
{
    // The format byte alone picks the class: 05 and FF give int8 numbers, while CC C8 gives a
    // uint8 number of 200. The same rule holds inside bare containers, so the 01 in 92 01 C0
    // becomes an Int8Number and the C0 a null element. A sender that wants another class has to
    // write a header.
    const BareCase cases[] = {
        {"positive fixint is an int8 number", "05",
         std::make_shared<Int8Number>(static_cast<signed char>(5))},
        {"negative fixint is an int8 number", "FF",
         std::make_shared<Int8Number>(static_cast<signed char>(-1))},
        {"cc is a uint8 number", "CC C8", std::make_shared<UInt8Number>(static_cast<unsigned char>(200))},
        {"cd is a uint16 number", "CD 01 2C",
         std::make_shared<UInt16Number>(static_cast<unsigned short>(300))},
        {"d1 is an int16 number", "D1 FF 38", std::make_shared<Int16Number>(static_cast<short>(-200))},
        {"d2 is an int32 number", "D2 FF FE FF FF", std::make_shared<Int32Number>(-65537)},
        {"cf is a uint64 number", "CF 00 00 00 01 00 00 00 00",
         std::make_shared<UInt64Number>(4294967296ULL)},
        {"float", "CA 3F C0 00 00", std::make_shared<FloatNumber>(1.5F)},
        {"bool", "C3", std::make_shared<BoolObject>(true)},
        {"string is a string wrapper", "A3 61 62 63", ToObject("abc")},
        {"bin is a byte array", "C4 02 01 02", std::make_shared<ByteArrayObject>(ByteArray{1, 2})},
        {"array is a vector wrapper", "92 01 C0",
         std::make_shared<ObjectVectorObject>(ObjectVector{ToObject(static_cast<signed char>(1)), nullptr})},
        {"map is a map wrapper", "81 A1 6B 01",
         std::make_shared<ObjectMapObject>(
             ObjectMap{{ToObject("k"), ToObject(static_cast<signed char>(1))}})},
        {"nil is a null", "C0", nullptr},
    };
    for (const BareCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Decode(FromHex(c.bytes));
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(Dump(decoded.object), Dump(c.expected));
        EXPECT_EQ(decoded.remaining, 0U);
    }
}

// With a class expected, a bare value is read as that class: headerless, without an array header.
TEST(SerializationManagerTest, BareValuesReadAsTheExpectedClass)
{
    const Decoded text = Decode(FromHex("A3 61 62 63"), MetaClassT<StringObject>::GetInstance());
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(Dump(text.object), Dump(ToObject("abc")));

    // The same byte 05 gives an Int8Number in the test above. Here the expected class decides, and
    // an Int32Number comes out.
    const Decoded number = Decode(FromHex("05"), MetaClassT<Int32Number>::GetInstance());
    ASSERT_TRUE(number.ok);
    EXPECT_EQ(Dump(number.object), Dump(ToObject(5)));

    // The properties stand one after the other without the 92 that would follow a header, in name
    // order: the count 05, then the text. With no header there is no class id in the input, so the
    // test needs no ClaimClassId.
    const Decoded object = Decode(FromHex("05 A3 61 62 63"), MetaClassT<TwoProperties>::GetInstance());
    ASSERT_TRUE(object.ok);
    TwoProperties expected;
    expected.m_count = 5;
    expected.m_name = "abc";
    EXPECT_EQ(Dump(object.object), Dump(&expected));
}

TEST(SerializationManagerTest, TypeTagOfEachKindOfClass)
{
    struct TagCase
    {
        const char* name;
        const MetaClass* metaClass;
        std::int32_t tag;
    };
    // The tag depends on the class alone, and some classes have no tag of their own. LongNumber
    // shares the int32 tag, which is why it reads back as an Int32Number. Unsigned long, byte
    // arrays and metaclasses travel as ordinary objects, told apart by class id. GenericChild
    // shows that being generic is inherited.
    const TagCase cases[] = {
        {"bool", MetaClassT<BoolObject>::GetInstance(), kTagBool},
        {"int8", MetaClassT<Int8Number>::GetInstance(), kTagInt8},
        {"int16", MetaClassT<Int16Number>::GetInstance(), kTagInt16},
        {"int32", MetaClassT<Int32Number>::GetInstance(), kTagInt32},
        {"long shares the int32 tag", MetaClassT<LongNumber>::GetInstance(), kTagInt32},
        {"int64", MetaClassT<Int64Number>::GetInstance(), kTagInt64},
        {"uint8", MetaClassT<UInt8Number>::GetInstance(), kTagUInt8},
        {"uint16", MetaClassT<UInt16Number>::GetInstance(), kTagUInt16},
        {"uint32", MetaClassT<UInt32Number>::GetInstance(), kTagUInt32},
        {"unsigned long is an object", MetaClassT<ULongNumber>::GetInstance(), kTagObject},
        {"uint64", MetaClassT<UInt64Number>::GetInstance(), kTagUInt64},
        {"float", MetaClassT<FloatNumber>::GetInstance(), kTagFloat},
        {"double", MetaClassT<DoubleNumber>::GetInstance(), kTagDouble},
        {"char", MetaClassT<CharObject>::GetInstance(), kTagChar},
        {"string", MetaClassT<StringObject>::GetInstance(), kTagString},
        {"byte array is an object", MetaClassT<ByteArrayObject>::GetInstance(), kTagObject},
        {"vector", MetaClassT<ObjectVectorObject>::GetInstance(), kTagVector},
        {"list", MetaClassT<ObjectListObject>::GetInstance(), kTagList},
        {"set", MetaClassT<ObjectSetObject>::GetInstance(), kTagSet},
        {"map", MetaClassT<ObjectMapObject>::GetInstance(), kTagMap},
        {"time point", MetaClassT<TimePointObject>::GetInstance(), kTagTime},
        {"described class", MetaClassT<TwoProperties>::GetInstance(), kTagObject},
        {"generic class", MetaClassT<GenericPair>::GetInstance(), kTagGenericObject},
        {"generic through a base", MetaClassT<GenericChild>::GetInstance(), kTagGenericObject},
        {"metaclass", MetaClassClass(), kTagObject},
    };
    for (const TagCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Manager().GetTypeTag(c.metaClass), c.tag);
    }
}

// Writes the base's own part as one string "z=<value>", to tell its form from the generic one.
class TextBaseSerializer : public GenericObjectSerializer
{
public:
    // The flag is optional and not owned. When given, it must outlive the serializer, because the
    // destructor writes to it; that lets a test see when the manager deletes an entry.
    explicit TextBaseSerializer(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~TextBaseSerializer() override
    {
        if (m_destroyed != nullptr)
        {
            *m_destroyed = true;
        }
    }

    // Replaces just the part that belongs to BaseMessage; the header, the count and the parts of
    // derived classes stay with GenericObjectSerializer. With m_z at 1 it writes A3 7A 3D 31, the
    // string "z=1".
    bool WriteOwnProperties(io::Encoder& encoder, const MetaClass*, const void* object) override
    {
        // The pointer goes back to Object first and from there down to BaseMessage. A direct cast
        // from void to BaseMessage would skip any address adjustment between the two.
        const auto& message = *static_cast<const BaseMessage*>(static_cast<const Object*>(object));
        return WriteString(encoder, "z=" + std::to_string(message.m_z));
    }

    // The counterpart of WriteOwnProperties: it fills m_z of the existing object and fails when
    // the value is not a string or does not begin with "z=".
    bool ReadOwnProperties(io::Decoder& decoder, const MetaClass*, void*& object) override
    {
        std::string text;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the prefix. It also guarantees the two characters that the parse below skips.
        if (!ReadString(decoder, text) || text.rfind("z=", 0) != 0)
        {
            return false;
        }
        auto& message = *static_cast<BaseMessage*>(static_cast<Object*>(object));
        // Parsing starts behind "z=". Text without a number and numbers too large for m_z give an
        // error code instead of an exception, and the read then fails.
        const auto parsed = std::from_chars(text.data() + 2, text.data() + text.size(), message.m_z);
        return parsed.ec == std::errc();
    }

private:
    bool* m_destroyed;
};

// Removes the entry for BaseMessage after each test, even when an assertion ended the test early,
// so later tests find the fallback again. Where the test has already removed it, the call just
// returns false.
class SerializerTableTest : public ::testing::Test
{
protected:
    void TearDown() override { Manager().UnregisterSerializer(BaseClass()); }

    static const MetaClass* BaseClass() { return MetaClassT<BaseMessage>::GetInstance(); }
};

// Registration hands the serializer over to the manager, which deletes it when it is unregistered
// or when the registration is refused. A caller must therefore not use or delete the pointer after
// a false result. The entry already in place stays untouched.
TEST_F(SerializerTableTest, SecondRegistrationIsRefusedAndDeleted)
{
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    auto* first = new TextBaseSerializer(&firstDestroyed);
    EXPECT_TRUE(Manager().RegisterSerializer(BaseClass(), first));
    EXPECT_FALSE(Manager().RegisterSerializer(BaseClass(), new TextBaseSerializer(&secondDestroyed)));
    EXPECT_TRUE(secondDestroyed);
    EXPECT_FALSE(firstDestroyed);
    EXPECT_EQ(Manager().GetSerializer(BaseClass()), first);

    // Has to happen inside the test body: the serializer's destructor writes to firstDestroyed, a
    // local variable that no longer exists when TearDown runs.
    EXPECT_TRUE(Manager().UnregisterSerializer(BaseClass()));
    EXPECT_TRUE(firstDestroyed);
    EXPECT_FALSE(Manager().UnregisterSerializer(BaseClass()));
    EXPECT_NE(dynamic_cast<GenericObjectSerializer*>(Manager().GetSerializer(BaseClass())), nullptr);
}

TEST_F(SerializerTableTest, NullClassGivesTheNullSerializerAndUnknownClassesTheFallback)
{
    EXPECT_NE(dynamic_cast<serializer::NullSerializer*>(Manager().GetSerializer(nullptr)), nullptr);
    // Classes without an entry share one fallback instance, which the comparison with the
    // serializer of RelayMessage below shows. MetaClass itself has an entry of its own.
    DynamicSerializer* fallback = Manager().GetSerializer(MetaClassT<TwoProperties>::GetInstance());
    EXPECT_NE(dynamic_cast<GenericObjectSerializer*>(fallback), nullptr);
    EXPECT_EQ(Manager().GetSerializer(MetaClassT<RelayMessage>::GetInstance()), fallback);
    EXPECT_NE(dynamic_cast<serializer::MetaClassSerializer*>(Manager().GetSerializer(MetaClassClass())),
              nullptr);
}

// A derived class without an entry gets the fallback (no search through its bases), but its base part is
// still written by the base's own serializer, and the array header keeps the generic count.
TEST_F(SerializerTableTest, BaseSerializerWritesTheBasePartOfADerivedClass)
{
    // Owned by the manager from the next line on; TearDown unregisters and so deletes it. The
    // pointer is kept here to compare it with the serializer of the derived class.
    auto* custom = new TextBaseSerializer();
    ASSERT_TRUE(Manager().RegisterSerializer(BaseClass(), custom));
    EXPECT_NE(Manager().GetSerializer(MetaClassT<DerivedMessage>::GetInstance()), custom);

    DerivedMessage message;
    message.m_z = 1;
    message.m_a = "x";
    // A3 7A 3D 31 is "z=1" from the custom serializer, in the place where the number 01 would
    // otherwise stand. The own part of DerivedMessage, A1 78, follows in its usual form.
    const std::string bytes =
        "D6 0F " + IdHex(message.GetMetaClass()->GetClassId()) + " 92 A3 7A 3D 31 A1 78";
    EXPECT_EQ(ToHex(Encode(&message)), NormalHex(bytes));

    const Decoded decoded = Decode(FromHex(bytes));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(Dump(decoded.object), Dump(&message));
}

TEST(SerializationManagerTest, NullObjectOrNullClassWritesANil)
{
    Bytes bytes;
    EXPECT_TRUE(Encode(nullptr, bytes));
    EXPECT_EQ(ToHex(bytes), NormalHex("C0"));

    stream::MemoryStream stream(16);
    io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    const Int32Number number(1);
    // The object is real and only the class is null. One byte in the stream is the nil; the number
    // with its header would take seven.
    EXPECT_TRUE(Serialize(encoder, nullptr, &number));
    EXPECT_EQ(stream.Available(), 1U);
}

// 16 hex is tag 22, one above the highest known tag, 21. The header is refused as a whole, with a
// single warning and no object.
TEST(SerializationManagerTest, HeaderWithAnUnknownTagFails)
{
    nolva::test::LogCapture log;
    const Decoded decoded = Decode(FromHex("D6 16 00 00 00 00 90"));
    EXPECT_FALSE(decoded.ok);
    EXPECT_EQ(decoded.object, nullptr);
    EXPECT_EQ(log.Count("ReadObjectBegin failed"), 1U);
}

// The failed lookup logs the id, and the header read that needed it then logs its own failure.
// Each must appear once, so neither is lost or repeated.
TEST(SerializationManagerTest, UnregisteredClassIdFailsWithBothWarnings)
{
    nolva::test::LogCapture log;
    EXPECT_FALSE(Decode(FromHex("D6 0F 7E 57 99 99 90")).ok);
    EXPECT_EQ(log.Count("MetaClass is not registered for classId=2119670169"), 1U);
    EXPECT_EQ(log.Count("ReadObjectBegin failed"), 1U);
}

// An unknown id in the parameter list is tolerated, unlike an unknown id of the object itself. The
// list keeps its length of two with null in the second place, so the positions of the other
// parameters do not shift. The count of "(WARN )" shows that nothing else was logged.
TEST(SerializationManagerTest, UnregisteredParameterClassLeavesItsSlotEmpty)
{
    ClaimClassId(MetaClassT<GenericPair>::GetInstance(), 305419896);
    nolva::test::LogCapture log;
    const Decoded decoded = Decode(FromHex("D6 15 12 34 56 78 92 FB CE 7E 57 99 99 91 07"));
    ASSERT_TRUE(decoded.ok);
    GenericPair expected;
    expected.m_parameterClasses = {MetaClassT<Int32Number>::GetInstance(), nullptr};
    expected.m_value = 7;
    EXPECT_EQ(Dump(decoded.object), Dump(&expected));
    EXPECT_EQ(log.Count("genericMetaClass is not registered for classId=2119670169"), 1U);
    EXPECT_EQ(log.Count("(WARN )"), 1U);
}

// The header names TwoProperties while the target is a DerivedMessage. The mismatch has to be
// found before any property is stored, so m_a is still empty afterwards.
TEST(SerializationManagerTest, ReadIntoAnInstanceOfAnotherClassFails)
{
    ClaimClassId(MetaClassT<TwoProperties>::GetInstance(), 305419896);
    nolva::test::LogCapture log;
    DerivedMessage instance;
    EXPECT_FALSE(DecodeInto(FromHex("D6 0F 12 34 56 78 92 05 A3 61 62 63"), instance).ok);
    EXPECT_EQ(instance.m_a, "");
}

// The write fails at the first refused byte; what was written stays.
TEST(SerializationManagerTest, WriteFailsWhenTheStreamRefusesBytes)
{
    ClaimClassId(MetaClassT<TwoProperties>::GetInstance(), 305419896);
    TwoProperties message;
    message.m_name = "abc";
    message.m_count = 5;
    const Bytes full = FromHex("D6 0F 12 34 56 78 92 05 A3 61 62 63");
    // The message has 12 bytes, so the limits 0 to 11 must fail and 12 must succeed. At limit 3,
    // for instance, the stream holds D6 0F 12: the encoder neither takes bytes back nor adds any
    // after the failure.
    for (std::size_t limit = 0; limit <= full.size(); ++limit)
    {
        SCOPED_TRACE("stream limit " + std::to_string(limit));
        nolva::test::LimitedStream stream(limit);
        io::msgpack::MessagePackEncoder encoder;
        encoder.SetStream(&stream);
        EXPECT_EQ(Serialize(encoder, message.GetMetaClass(), &message), limit == full.size());
        EXPECT_EQ(ToHex(stream.Written()),
                  ToHex(Bytes(full.begin(), full.begin() + static_cast<long>(limit))));
    }
}

// Stands in for a string longer than 4 GiB, which msgpack-c refuses by throwing.
class OverflowingEncoder : public io::msgpack::MessagePackEncoder
{
public:
    using MessagePackEncoder::WriteString;
    // Throws where the string would be written, after the header has been accepted, so Serialize
    // meets the exception in the middle of an object.
    bool WriteString(const std::string&) override
    {
        throw msgpack::container_size_overflow("container size overflow");
    }
};

TEST(SerializationManagerTest, ContainerSizeOverflowIsAFailedWrite)
{
    StringObject text("abc");
    stream::MemoryStream stream(16);
    OverflowingEncoder encoder;
    encoder.SetStream(&stream);
    // The exception must not leave Serialize; callers see an ordinary false, as they do for a
    // stream that refuses bytes.
    EXPECT_FALSE(Serialize(encoder, text.GetMetaClass(), &text));
}

// A container that holds itself fails the write at the depth limit instead of overflowing the stack.
TEST(SerializationManagerTest, ContainerHoldingItselfFailsTheWrite)
{
    nolva::test::LogCapture log;
    auto vector = std::make_shared<ObjectVectorObject>();
    // Makes a cycle of shared pointers, so following the elements never reaches an end and only
    // the depth limit stops the write.
    vector->m_value.push_back(vector);
    Bytes bytes;
    EXPECT_FALSE(Encode(vector.get(), bytes));
    EXPECT_EQ(log.Count("nested deeper than 64"), 1U);
    // Breaks the cycle. Without it the vector would keep itself alive after the test and be
    // reported as a leak.
    vector->m_value.clear();
}

// Builds the value from the inside out: the first round makes an empty vector and each later round
// wraps it once, so depth is the exact number of nested objects. The write limit is the one that
// reading has, so what can be written here is not too deep to be read.
TEST(SerializationManagerTest, WritesNestedUpToTheDepthLimit)
{
    for (int depth : {63, 64, 65})
    {
        SCOPED_TRACE("depth " + std::to_string(depth));
        ObjectPtr inner;
        for (int i = 0; i < depth; ++i)
        {
            inner =
                std::make_shared<ObjectVectorObject>(inner != nullptr ? ObjectVector{inner} : ObjectVector{});
        }
        nolva::test::LogCapture log;
        Bytes bytes;
        EXPECT_EQ(Encode(inner.get(), bytes), depth <= 64);
    }
}

// Reading needs the built-in classes by class id (a byte array and an unsigned long travel as tag 15, a
// generic header and a metaclass name classes by id) even in a process that has written nothing yet.
bool ReadsBuiltInClassesByClassId()
{
    // Assigns the id for the generic header without encoding anything. The function must stay free
    // of writes, because a write could register the built-in classes and hide a reader that fails
    // to do so.
    ClaimClassId(MetaClassT<GenericPair>::GetInstance(), 305419896);
    nolva::test::LogCapture log;
    const Decoded bytes = Decode(FromHex("D6 0F FF FF FF F0 91 C4 01 AA"));
    const Decoded number = Decode(FromHex("D6 0F FF FF FF F8 91 07"));
    const Decoded generic = Decode(FromHex("D6 15 12 34 56 78 92 FB F1 91 07"));
    const Decoded metaClass = Decode(FromHex("D6 0F FF FF FF EA 91 F1"), MetaClassClass());
    // The warning count matters beside the results: an unregistered parameter class leaves an
    // empty slot and logs, but does not make the read fail.
    return bytes.ok && number.ok && generic.ok && metaClass.ok && metaClass.object != nullptr &&
           log.Count("(WARN )") == 0;
}

TEST(SerializationManagerDeathTest, FreshProcessReadsBuiltInClassesByClassId)
{
    // In this style the child process starts the test program afresh and runs just this test, so
    // it has written nothing before. A plain fork would inherit whatever classes earlier tests had
    // already registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code is the only result that comes back from the child: 0 when the reads succeeded
    // without a warning, 1 otherwise.
    EXPECT_EXIT(std::exit(ReadsBuiltInClassesByClassId() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace nolva::net::serialization::test
