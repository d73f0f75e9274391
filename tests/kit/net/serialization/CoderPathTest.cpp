// The manager writes and reads objects three ways: straight through the MessagePack coders, through the
// Encoder and Decoder interfaces (for any other coder), and by the serializers' own walk (for a class with a
// serializer of its own); the MessagePack coders work on a growable stream in place and on any other stream
// piece by piece. All must give the same bytes, the same objects and the same failures; and what the manager
// remembers per class must follow the serializer table and the class ids.
#include "SerializationTestSupport.h"
#include "TestClasses.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/SerializationManager.h"
#include "net/serialization/serializer/ObjectSerializer.h"
#include "net/stream/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/TestStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::serialization::test
{
namespace
{

using namespace nolva::net::object;

// Subclasses that change nothing: their exact class is not the MessagePack one, so the manager goes through
// the interfaces.
class InterfaceEncoder final : public io::msgpack::MessagePackEncoder
{
};

class InterfaceDecoder final : public io::msgpack::MessagePackDecoder
{
};

// The fallback's own kind, registered under a class: the manager then leaves the class to its walk.
class WalkingSerializer final : public serializer::GenericObjectSerializer
{
};

SerializationManager& Manager() { return *SerializationManager::GetInstance(); }

// Registers a walking serializer for one class while it lives.
class ScopedWalk
{
public:
    explicit ScopedWalk(const MetaClass* metaClass) : m_metaClass(metaClass)
    {
        EXPECT_TRUE(Manager().RegisterSerializer(metaClass, new WalkingSerializer()));
    }
    ~ScopedWalk() { EXPECT_TRUE(Manager().UnregisterSerializer(m_metaClass)); }
    ScopedWalk(const ScopedWalk&) = delete;
    ScopedWalk& operator=(const ScopedWalk&) = delete;

private:
    const MetaClass* m_metaClass;
};

Bytes EncodeThroughInterface(const Object& object)
{
    stream::MemoryStream stream(64);
    InterfaceEncoder encoder;
    encoder.SetStream(&stream);
    EXPECT_TRUE(Serialize(encoder, object.GetMetaClass(), &object));
    Bytes bytes(stream.Available());
    stream.Read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
}

// The lines without their time and thread.
std::vector<std::string> Messages(const std::vector<std::string>& lines)
{
    std::vector<std::string> messages;
    for (const std::string& line : lines)
    {
        messages.push_back(line.substr(line.find('"')));
    }
    return messages;
}

// Not a MemoryStream, and one byte per read: the coders take and give every piece through the Stream calls.
Bytes EncodeToTrickle(const Object& object)
{
    nolva::test::PlainStream stream;
    io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    EXPECT_TRUE(Serialize(encoder, object.GetMetaClass(), &object));
    return stream.Written();
}

ObjectPtr DecodeFromTrickle(const Bytes& bytes)
{
    nolva::test::PlainStream stream(bytes, 1);
    io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    ObjectPtr object;
    EXPECT_TRUE(DeserializeShared(decoder, ObjectClass(), object));
    EXPECT_EQ(stream.Available(), 0U);
    return object;
}

ObjectPtr Text(const std::string& text) { return ToObject(text); }

ObjectPtr Pair(std::string name, int count)
{
    auto pair = std::make_shared<TwoProperties>();
    pair->m_name = std::move(name);
    pair->m_count = count;
    return pair;
}

std::shared_ptr<AllKinds> Extremes()
{
    auto all = std::make_shared<AllKinds>();
    all->m_z = std::numeric_limits<int>::min();
    all->m_bool = true;
    all->m_int8 = std::numeric_limits<signed char>::min();
    all->m_uint8 = 0xff;
    all->m_char = '\x80';
    all->m_int16 = std::numeric_limits<short>::min();
    all->m_uint16 = 0xffff;
    all->m_int32 = -33;
    all->m_uint32 = 0x80000000U;
    all->m_mood = Mood::kCross;
    // Only the low 32 bits of a long travel.
    all->m_long = 0x1234567880000000L;
    all->m_ulong = 0xffffffffffffffffUL;
    all->m_int64 = std::numeric_limits<long long>::min();
    all->m_uint64 = std::numeric_limits<unsigned long long>::max();
    all->m_float = -std::numeric_limits<float>::infinity();
    all->m_double = std::numeric_limits<double>::denorm_min();
    all->m_text = std::string(300, 'w');
    all->m_any = ToObject(2.5);
    all->m_pair = std::static_pointer_cast<TwoProperties>(Pair("p", 65536));
    for (int i = 0; i < 17; ++i)
    {
        all->m_vector.push_back(i % 5 == 0 ? nullptr : ToObject(i * 1000));
    }
    all->m_list = {nullptr, Text(std::string(31, 'l')), Text(std::string(32, 'L'))};
    all->m_set = {ToObject(3), ToObject(1), Text("s")};
    all->m_map = {{Text("k"), nullptr}, {ToObject(-5), Pair("v", -1)}};
    all->m_named = {{"", ToObject(true)}, {"b", nullptr}, {std::string(40, 'n'), ToObject('c')}};
    all->m_numbered = {{std::numeric_limits<int>::min(), nullptr}, {128, ToObject(7LL)}};
    all->m_time = TimePoint(Ticks(-15'000'000));
    all->m_bytes = {0, 1, 0xfe};
    all->m_longs = {std::numeric_limits<long long>::max(), -1};
    all->m_wrapped.m_value = {ToObject(8), nullptr};
    return all;
}

struct PathCase
{
    const char* name;
    std::function<ObjectPtr()> make;
};

std::vector<PathCase> PathCases()
{
    return {
        {"every member kind, defaults", [] { return std::make_shared<AllKinds>(); }},
        {"every member kind, extremes", [] { return Extremes(); }},
        {"fixed-size members",
         []
         {
             auto scalars = std::make_shared<Scalars>();
             scalars->m_a = true;
             scalars->m_c = 128;
             scalars->m_d = -32;
             scalars->m_f = std::nanf("");
             scalars->m_h = 0x80000000UL;
             return scalars;
         }},
        {"second base at an offset",
         []
         {
             auto tagged = std::make_shared<TaggedMessage>();
             tagged->m_z = 9;
             tagged->m_tag = -2;
             tagged->m_flag = true;
             return tagged;
         }},
        {"generic through its base",
         []
         {
             auto child = std::make_shared<GenericChild>();
             child->m_parameterClasses = {MetaClassT<Int32Number>::GetInstance(), nullptr};
             child->m_value = 3;
             child->m_extra = "x";
             return child;
         }},
        {"nested references",
         []
         {
             auto relay = std::make_shared<RelayMessage>();
             relay->m_roomId = 12;
             auto inner = std::make_shared<RelayMessage>();
             inner->m_messageToRelay = Extremes();
             relay->m_messageToRelay = inner;
             return relay;
         }},
        {"number", [] { return ToObject(-70000); }},
    };
}

TEST(CoderPathTest, AllPathsWriteTheSameBytesAndReadTheSameObjects)
{
    ScopedConverter converter(Converter::kNone);
    for (const PathCase& c : PathCases())
    {
        SCOPED_TRACE(c.name);
        const ObjectPtr object = c.make();
        const Bytes direct = Encode(object);
        EXPECT_EQ(ToHex(EncodeThroughInterface(*object)), ToHex(direct));
        EXPECT_EQ(ToHex(EncodeToTrickle(*object)), ToHex(direct));
        Bytes walked;
        {
            ScopedWalk walk(object->GetMetaClass());
            walked = Encode(object);
        }
        EXPECT_EQ(ToHex(walked), ToHex(direct));

        const Decoded read = Decode(direct);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.remaining, 0U);
        // What was read writes the same bytes again.
        EXPECT_EQ(ToHex(Encode(read.object)), ToHex(direct));
        InterfaceDecoder decoder;
        const Decoded readThroughInterface = Decode(direct, decoder);
        ASSERT_TRUE(readThroughInterface.ok);
        EXPECT_EQ(readThroughInterface.remaining, 0U);
        EXPECT_EQ(Dump(readThroughInterface.object), Dump(read.object));
        EXPECT_EQ(Dump(DecodeFromTrickle(direct)), Dump(read.object));
        ScopedWalk walk(object->GetMetaClass());
        const Decoded readByWalking = Decode(direct);
        ASSERT_TRUE(readByWalking.ok);
        EXPECT_EQ(Dump(readByWalking.object), Dump(read.object));
    }
}

// Every cut of the bytes fails on every path, with the same warnings on the two that share a serializer.
TEST(CoderPathTest, AllPathsFailTheSameWayOnTruncatedBytes)
{
    ScopedConverter converter(Converter::kNone);
    const std::shared_ptr<AllKinds> object = Extremes();
    object->m_text = "t";
    const Bytes full = Encode(object);
    for (std::size_t size = 0; size < full.size(); ++size)
    {
        SCOPED_TRACE("first " + std::to_string(size) + " bytes");
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(size));
        std::vector<std::string> directLines;
        {
            nolva::test::LogCapture log;
            EXPECT_FALSE(Decode(cut).ok);
            directLines = Messages(log.Lines());
        }
        {
            nolva::test::LogCapture log;
            InterfaceDecoder decoder;
            EXPECT_FALSE(Decode(cut, decoder).ok);
            EXPECT_EQ(Messages(log.Lines()), directLines);
        }
        ScopedWalk walk(object->GetMetaClass());
        EXPECT_FALSE(Decode(cut).ok);
    }
}

// A serializer registered after a class was written and read takes over at once, and leaves again.
TEST(CoderPathTest, ARegistrationAfterUseChangesTheNextWrite)
{
    auto message = std::make_shared<DerivedMessage>();
    message->m_z = 1;
    message->m_a = "x";
    const Bytes generic = Encode(message);
    ASSERT_TRUE(Decode(generic).ok);

    // An own form for the whole class: a nil in place of its properties, which fails the read.
    class NilSerializer final : public serializer::GenericObjectSerializer
    {
    public:
        bool WriteOwnProperties(io::Encoder& encoder, const MetaClass*, const void*) override
        {
            return encoder.WriteNil();
        }
        bool ReadOwnProperties(io::Decoder& decoder, const MetaClass*, void*&) override
        {
            return decoder.ReadNil();
        }
    };
    const MetaClass* derived = message->GetMetaClass();
    ASSERT_TRUE(Manager().RegisterSerializer(derived, new NilSerializer()));
    const Bytes own = Encode(message);
    EXPECT_NE(ToHex(own), ToHex(generic));
    EXPECT_TRUE(Decode(own).ok);
    EXPECT_FALSE(Decode(generic).ok);

    ASSERT_TRUE(Manager().UnregisterSerializer(derived));
    EXPECT_EQ(ToHex(Encode(message)), ToHex(generic));
    EXPECT_TRUE(Decode(generic).ok);
}

// Two objects with one class id in one stream; between the reads the id passes to another class, and the
// second read must find the new holder.
TEST(CoderPathTest, AClassIdThatMovesIsLookedUpAgain)
{
    ClaimClassId(MetaClassT<TwoProperties>::GetInstance(), 305419896);
    const Bytes first = FromHex("D6 0F 12 34 56 78 92 05 A3 61 62 63");
    const Bytes second = FromHex("D6 15 12 34 56 78 92 FB F1 91 07");
    stream::MemoryStream stream(first.size() + second.size());
    stream.Write(reinterpret_cast<const char*>(first.data()), first.size());
    stream.Write(reinterpret_cast<const char*>(second.data()), second.size());
    io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);

    ObjectPtr object;
    ASSERT_TRUE(DeserializeShared(decoder, ObjectClass(), object));
    EXPECT_EQ(object->GetMetaClass(), MetaClassT<TwoProperties>::GetInstance());
    ClaimClassId(MetaClassT<GenericPair>::GetInstance(), 305419896);
    ASSERT_TRUE(DeserializeShared(decoder, ObjectClass(), object));
    EXPECT_EQ(Dump(object), "test.GenericPair{m_parameterClasses=[class(-5), class(-15)], "
                            "m_value=7}");
    ClaimClassId(MetaClassT<TwoProperties>::GetInstance(), 305419896);
}

} // namespace
} // namespace nolva::net::serialization::test
