// Input that no honest peer sends: truncated messages, counts and lengths beyond the bytes left, deep
// nesting, unknown or plain-type class ids, wrong classes in typed members, metaclasses where objects are
// expected, and nils that a set or map cannot hold. Each read must fail cleanly, without a large allocation
// (leaks are caught by the sanitizer at exit).
#include "SerializationTestSupport.h"
#include "TestClasses.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolva::net::serialization::test
{
namespace
{

using namespace nolva::net::object;

// No read of these inputs may ask for more than this in one allocation.
constexpr std::size_t kMaxAllocation = 64 * 1024;

// Looks the id up at run time, so rows built with it follow whatever id the class has, in contrast
// to rows that spell out 12 34 56 78 and depend on ClaimClassId.
std::string ClassIdOf(const MetaClass* metaClass) { return IdHex(metaClass->GetClassId()); }

// Gives the header of a T object followed by 91, an array of one property, so whatever text a row
// appends is read as the value of that property. The trailing space keeps the appended hex apart.
template <class T>
std::string BoxHeader()
{
    return "D6 0F " + ClassIdOf(MetaClassT<T>::GetInstance()) + " 91 ";
}

// Rows expect this text when the value behind the header cannot be read, and kBeginFailed when the
// header itself is refused, as for an unknown tag or the id of a plain type.
const char* const kDeserializeFailed = "Serializer::Deserialize. failed";
const char* const kBeginFailed = "ReadObjectBegin failed";

// Rows fill this by position, so the order of the members matters. The expected class stays null
// in nearly every row, which reads as any object would be read; the unregistered metaclass id row
// sets it, because a metaclass is refused where an ordinary object is expected.
struct HostileCase
{
    const char* name;
    std::string bytes;
    // The warning that the read logs, or null when it fails silently.
    const char* warning;
    const MetaClass* expected = nullptr;
};

// The id 7E 57 99 99 is 2119670169 in decimal, the number that the warnings name. The time point
// rows carry the largest and smallest int64 as milliseconds; at 10,000 ticks each, neither fits
// into 64-bit ticks. The last row breaks off at C1 after a complete first element, so the
// half-filled vector and its element must be released and no object returned.
std::vector<HostileCase> Cases()
{
    const std::string intId = ClassIdOf(MetaClassT<int>::GetInstance());
    const std::string referenceId = ClassIdOf(MetaClassT<std::shared_ptr<TwoProperties>>::GetInstance());
    // Abstract classes have ids of their own, so the header is accepted and the read fails later,
    // when an instance is needed. That is why these rows expect kDeserializeFailed and not
    // kBeginFailed.
    const std::string numberId = ClassIdOf(MetaClassT<Number>::GetInstance());
    const std::string abstractId = ClassIdOf(MetaClassT<AbstractShape>::GetInstance());
    // The largest int32, 2147483647. After a 32-bit array, map, string or byte header it promises
    // far more than the few bytes that follow, so reserving room for it up front would break the
    // allocation bound.
    const std::string huge = "7F FF FF FF";
    // The same four bytes read as a signed 32-bit count give -1, which must be refused before it
    // is used as a size.
    const std::string negative = "FF FF FF FF";
    return {
        {"empty input", "", nullptr},
        {"reserved format byte c1", "C1", kDeserializeFailed},
        {"tag 22 header", "D6 16 00 00 00 00 90", kBeginFailed},
        {"negative tag header", "D6 FF 00 00 00 00 90", kBeginFailed},
        {"ext data longer than 4 bytes", "D7 0F 00 00 00 00 00 00 00 00 90", kBeginFailed},
        {"unregistered class id", "D6 0F 7E 57 99 99 90",
         "MetaClass is not registered for classId=2119670169"},
        {"plain-type class id", "D6 0F " + intId + " 90", kBeginFailed},
        {"plain-type class id in a generic header", "D6 15 " + intId + " 90 90", kBeginFailed},
        {"shared-pointer type class id", "D6 0F " + referenceId + " 90", kBeginFailed},
        {"object header without its array header", "D6 0F 12 34 56 78 05",
         "ReadArrayBegin for object failed"},
        {"generic header on a class that is not generic", "D6 15 12 34 56 78 90 90", nullptr},
        {"generic header with class id 0", "D6 15 00 00 00 00 90 90", nullptr},
        {"abstract class", "D6 0F " + abstractId + " 91 05", kDeserializeFailed},
        {"abstract built-in class", "D6 0F " + numberId + " 90", kDeserializeFailed},
        {"property of the wrong type", "D6 0F 12 34 56 78 92 A1 61 A1 62", kDeserializeFailed},
        {"metaclass where an object is expected", "D6 0F FF FF FF EA 91 FB", "is not the expected"},
        {"metaclass in an object member", BoxHeader<AnyBox>() + "D6 0F FF FF FF EA 91 FB",
         kDeserializeFailed},
        {"metaclass as a vector element", "D6 10 FF FF FF EF 91 D6 0F FF FF FF EA 91 FB", kDeserializeFailed},
        {"metaclass as a map key", "D6 13 FF FF FF EC 81 D6 0F FF FF FF EA 91 FB C0", kDeserializeFailed},
        {"unregistered metaclass id", "D6 0F FF FF FF EA 91 CE 7E 57 99 99",
         "MetaClass is not registered for classId=2119670169", MetaClassT<MetaClass>::GetInstance()},
        {"wrong class in a typed member", BoxHeader<ChildBox>() + "D6 04 FF FF FF FB 01", kDeserializeFailed},
        {"wrong class in a typed list", BoxHeader<ChildListBox>() + "91 D6 04 FF FF FF FB 01",
         kDeserializeFailed},
        {"wrong class in a typed vector", BoxHeader<ChildVectorBox>() + "91 D6 04 FF FF FF FB 01",
         kDeserializeFailed},
        {"wrong wrapper held by value", BoxHeader<ListBox>() + "D6 10 FF FF FF EF 90", kDeserializeFailed},
        {"nil in an object set", "D6 12 FF FF FF ED 91 C0", kDeserializeFailed},
        {"nil key in an object map", "D6 13 FF FF FF EC 81 C0 01", kDeserializeFailed},
        {"time point whose ticks overflow", "D6 14 FF FF FF E9 CF 7F FF FF FF FF FF FF FF",
         kDeserializeFailed},
        {"time point whose ticks underflow", "D6 14 FF FF FF E9 D3 80 00 00 00 00 00 00 00",
         kDeserializeFailed},
        {"negative vector count", "D6 10 FF FF FF EF DD " + negative, kDeserializeFailed},
        {"huge vector count", "D6 10 FF FF FF EF DD " + huge + " 01", kDeserializeFailed},
        {"huge list count", "D6 11 FF FF FF EE DD " + huge + " 01", kDeserializeFailed},
        {"negative set count", "D6 12 FF FF FF ED DD " + negative, kDeserializeFailed},
        {"huge map count", "D6 13 FF FF FF EC DF " + huge + " 01 01", kDeserializeFailed},
        {"negative map count", "D6 13 FF FF FF EC DF " + negative, kDeserializeFailed},
        {"huge string length", "D6 0D FF FF FF F1 DB " + huge + " 61", kDeserializeFailed},
        {"huge byte length", "D6 0E FF FF FF F0 C6 " + huge + " 01", kDeserializeFailed},
        {"huge long-vector count", BoxHeader<LongsBox>() + "DD " + huge + " 01", kDeserializeFailed},
        {"huge metaclass-vector count", BoxHeader<MetaClassesBox>() + "DD " + huge + " C0",
         kDeserializeFailed},
        {"huge keyed-map count", BoxHeader<NamedMapBox>() + "DF " + huge + " A0 C0", kDeserializeFailed},
        {"huge parameter count", "D6 15 12 34 56 78 DD " + huge + " FB 91 07", nullptr},
        {"negative parameter count", "D6 15 12 34 56 78 DD " + negative + " 91 07", nullptr},
        {"bare huge array", "DD " + huge + " C0", kDeserializeFailed},
        {"bare negative array", "DD " + negative, kDeserializeFailed},
        {"bare huge map", "DF " + huge + " C0 C0", kDeserializeFailed},
        {"second element fails after the first was made",
         "D6 10 FF FF FF EF 92 D6 0F 12 34 56 78 92 05 A1 61 C1", kDeserializeFailed},
    };
}

// The name of a row chooses which class owns 12 34 56 78: a name with "parameter" in it gives the
// id to GenericPair, any other name to TwoProperties. The row with a generic header on a class
// that is not generic relies on the second case, so renaming rows can change what they test.
TEST(HostileInputTest, EveryCaseFailsCleanly)
{
    for (const HostileCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // The generic rows are about GenericPair; the others about TwoProperties.
        ClaimClassId(std::string(c.name).find("parameter") != std::string::npos
                         ? MetaClassT<GenericPair>::GetInstance()
                         : MetaClassT<TwoProperties>::GetInstance(),
                     305419896);
        // Made anew for each row, so a warning found below was logged by this read and not by an
        // earlier one.
        nolva::test::LogCapture log;
        const Decoded decoded = Decode(FromHex(c.bytes), c.expected);
        EXPECT_FALSE(decoded.ok);
        // Holds also when part of the object had been built before the failure: the caller gets
        // null, never a partial object.
        EXPECT_EQ(decoded.object, nullptr);
        EXPECT_LT(decoded.largestAllocation, kMaxAllocation);
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.warning)) << "log:\n" << testing::PrintToString(log.Lines());
        }
    }
}

// Reports a count of its own for every array, map and byte-string header, as a decoder with weaker checks
// than ours could: the serializers must refuse such counts themselves.
class LyingDecoder : public io::msgpack::MessagePackDecoder
{
public:
    explicit LyingDecoder(std::int32_t count) : m_count(count) {}

    // The real header is read first, so the stream moves on as usual and a genuine failure is
    // still reported; after that the size is replaced with m_count.
    bool ReadArrayBegin(std::int32_t& size) override
    {
        return Lie(MessagePackDecoder::ReadArrayBegin(size), size);
    }
    bool ReadMapBegin(std::int32_t& size) override
    {
        return Lie(MessagePackDecoder::ReadMapBegin(size), size);
    }
    bool ReadBytesBegin(std::size_t& length) override
    {
        if (!MessagePackDecoder::ReadBytesBegin(length))
        {
            return false;
        }
        // Widened through int64, so -1 becomes the largest std::size_t, while 0x7FFFFFFF stays
        // 2147483647. The serializer thus sees an enormous length in both cases.
        length = static_cast<std::size_t>(static_cast<std::int64_t>(m_count));
        return true;
    }

private:
    // Takes size by reference because the base call, made while the arguments are evaluated, has
    // already stored the real count there. The result of that call passes through unchanged.
    bool Lie(bool ok, std::int32_t& size) const
    {
        size = m_count;
        return ok;
    }

    std::int32_t m_count;
};

// The containers in the rows are empty (90, 80 or C4 00), so the refusal has to come from the
// reported count and not from a bad element. Each row runs with -1 and with 0x7FFFFFFF, to cover a
// missing sign check as well as a missing upper bound.
TEST(HostileInputTest, SerializersRefuseCountsBeyondTheBytesLeft)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"vector", "D6 10 FF FF FF EF 90"},
        {"list", "D6 11 FF FF FF EE 90"},
        {"set", "D6 12 FF FF FF ED 90"},
        {"object map", "D6 13 FF FF FF EC 80"},
        {"keyed map", BoxHeader<NamedMapBox>() + "80"},
        {"long vector", BoxHeader<LongsBox>() + "90"},
        {"metaclass vector", BoxHeader<MetaClassesBox>() + "90"},
        {"byte vector", BoxHeader<BytesBox>() + "C4 00"},
        {"parameter classes", "D6 15 12 34 56 78 90 91 07"},
    };
    ClaimClassId(MetaClassT<GenericPair>::GetInstance(), 305419896);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (std::int32_t lie : {-1, 0x7FFFFFFF})
        {
            SCOPED_TRACE("count " + std::to_string(lie));
            nolva::test::LogCapture log;
            LyingDecoder decoder(lie);
            const Decoded decoded = Decode(FromHex(c.bytes), decoder);
            EXPECT_FALSE(decoded.ok);
            EXPECT_LT(decoded.largestAllocation, kMaxAllocation);
        }
    }
}

// The allocation bound above means something only if the probe sees the allocations of a read.
TEST(HostileInputTest, ProbeSeesTheAllocationsOfAnHonestRead)
{
    // 100,000 bytes lie above kMaxAllocation, which is 65,536. A probe that saw nothing would let
    // the upper-bound checks in the other tests pass without meaning, and this read would expose
    // it.
    const ByteArrayObject bytes(ByteArray(100000, 7));
    const Decoded decoded = Decode(Encode(&bytes));
    ASSERT_TRUE(decoded.ok);
    EXPECT_GE(decoded.largestAllocation, 100000U);
}

// Real messages cut short at every byte: no proper prefix of an object is a whole object.
TEST(HostileInputTest, TruncationAtEveryByteFails)
{
    // Must come before Encode, which writes the id into the header of each TwoProperties object.
    ClaimClassId(MetaClassT<TwoProperties>::GetInstance(), 305419896);
    auto relay = std::make_shared<RelayMessage>();
    relay->m_roomId = 70000;
    auto two = std::make_shared<TwoProperties>();
    // Through the default converter each E9 becomes C3 A9, so the text travels as five bytes and
    // some prefixes end in the middle of a character.
    two->m_name = "\xE9t\xE9";
    two->m_count = -200;
    // Puts a nested object, a null, a map, a byte array and a double into one message, so cuts
    // fall inside headers, counts, keys and payloads at several depths.
    relay->m_messageToRelay = std::make_shared<ObjectVectorObject>(ObjectVector{
        two, nullptr,
        std::make_shared<ObjectMapObject>(ObjectMap{{ToObject("k"), std::make_shared<TimePointObject>()}}),
        std::make_shared<ByteArrayObject>(ByteArray{1, 2, 3}), std::make_shared<DoubleNumber>(0.5)});
    auto derived = std::make_shared<DerivedMessage>();
    derived->m_z = 1;
    derived->m_a = "text";
    auto box = std::make_shared<MetaClassesBox>();
    box->m_value = {MetaClassT<TwoProperties>::GetInstance(), nullptr};

    for (const ObjectPtr& message : std::vector<ObjectPtr>{relay, derived, box, two})
    {
        const Bytes whole = Encode(message);
        SCOPED_TRACE(ToHex(whole));
        // Shows that the complete message is readable, so the failures below come from the missing
        // bytes. Without this check, a message that could never be read would pass the loop.
        ASSERT_TRUE(Decode(whole).ok);
        for (std::size_t length = 0; length < whole.size(); ++length)
        {
            SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
            nolva::test::LogCapture log;
            const Decoded decoded = Decode(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
            EXPECT_FALSE(decoded.ok);
            EXPECT_EQ(decoded.object, nullptr);
            EXPECT_LT(decoded.largestAllocation, kMaxAllocation);
        }
    }
}

// Kept apart from the test above because GenericPair needs the id 12 34 56 78, which TwoProperties
// owns there. The message has 11 bytes, so the loop tries the lengths 0 to 10.
TEST(HostileInputTest, TruncatedGenericObjectFails)
{
    ClaimClassId(MetaClassT<GenericPair>::GetInstance(), 305419896);
    const Bytes whole = FromHex("D6 15 12 34 56 78 92 FB F1 91 07");
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        nolva::test::LogCapture log;
        EXPECT_FALSE(Decode(Bytes(whole.begin(), whole.begin() + static_cast<long>(length))).ok);
    }
}

// Gives an empty string when times is 0, so a depth of 1 would leave just the innermost value.
std::string Repeat(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
    {
        out += part;
    }
    return out;
}

struct NestingCase
{
    const char* name;
    // One level, repeated; then the innermost value.
    std::string level;
    std::string innermost;
};

// The depths 63 and 64 must be read and 65 must fail, which pins the limit to the exact level.
// With 100,000 levels the read has to stop at the limit; recursion through the whole input could
// exhaust the stack.
TEST(HostileInputTest, NestingDeeperThan64LevelsFails)
{
    const NestingCase cases[] = {
        {"vector objects", "D6 10 FF FF FF EF 91 ", "D6 10 FF FF FF EF 90"},
        {"bare arrays", "91 ", "90"},
        {"object members", BoxHeader<AnyBox>(), "C0"},
        {"map values", "81 A0 ", "80"},
    };
    for (const NestingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int depth : {63, 64, 65, 100000})
        {
            SCOPED_TRACE("depth " + std::to_string(depth));
            nolva::test::LogCapture log;
            // Each level is one object; the innermost value is the last of them.
            const Decoded decoded = Decode(FromHex(Repeat(c.level, depth - 1) + c.innermost));
            EXPECT_EQ(decoded.ok, depth <= 64);
            // One warning for the whole failed read: the level that hits the limit logs it, and
            // the levels around it pass the failure up without repeating it. The innermost nil of
            // the object members row counts as a level too, so 63 boxes and a nil make 64.
            EXPECT_EQ(log.Count("ReadObject nested deeper than 64"), depth <= 64 ? 0U : 1U);
            EXPECT_LT(decoded.largestAllocation, kMaxAllocation);
        }
    }
}

} // namespace
} // namespace nolva::net::serialization::test
