// The extent finder on the engine values' golden bytes, kit-written objects and hostile input: each
// value's end found exactly, alone, behind other bytes and before more; every cut-short value refused.
#include "devserver/wire/ValueExtent.h"

#include "devserver/wire/EngineValueShapes.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/MessageClasses.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using nolva::devserver::FindValueExtent;
using nolva::devserver::kMaxValueDepth;
using nolva::devserver::ValueExtent;
using nolva::net::io::DecodeFailure;
using nolva::net::io::DecodeFailureText;
using nolva::test::Bytes;
using nolva::test::FromHex;

// Five bytes in MessagePack form: ca marks a float 32 and the big-endian 3f 80 00 00 is 1.0. The
// space at the end matters, since these fragments are joined by plain string addition. They also
// have to stay above kTransformValues and kWholeValues, because namespace-scope objects with
// dynamic initialisation in one source file are built in order of definition.
const std::string kOne32 = "ca 3f 80 00 00 ";
const std::string kZero32 = "ca 00 00 00 00 ";
// FVector (1, 2, 3): 27 bytes.
const std::string kVector123 =
    "cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 cb 40 08 00 00 00 00 00 00 ";
// FVector3f (1, 2, 3): 15 bytes.
const std::string kVector3f123 = "ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00 ";

// Puts the float 64 marker cb before each argument, so one argument becomes nine bytes on the
// wire. An argument must hold exactly eight big-endian bytes: "3f f0 00 00 00 00 00 00" comes out
// as the double 1.0. With seven, the marker of the next item would be read as the last byte of
// this one.
std::string Doubles(std::initializer_list<const char*> eightBytes)
{
    std::string hex;
    for (const char* bytes : eightBytes)
    {
        // The space after each item keeps the result joinable, both to the next item and to
        // whatever the caller appends.
        hex += std::string("cb ") + bytes + " ";
    }
    return hex;
}

// A transform's rotation (0.1, 0.2, 0.3, 0.9) W first, scale (1, 2, 3), translation (4, 5, 6).
const std::string kTransformValues =
    Doubles({"3f ec cc cc cc cc cc cd", "3f b9 99 99 99 99 99 9a", "3f c9 99 99 99 99 99 9a",
             "3f d3 33 33 33 33 33 33"}) +
    kVector123 + Doubles({"40 10 00 00 00 00 00 00", "40 14 00 00 00 00 00 00", "40 18 00 00 00 00 00 00"});

// One row of the table shared by the whole-value and the cut-short tests. Adding a row therefore
// tests a value's exact end and also each shorter prefix of it.
struct Case
{
    // More than a label: a name that starts with "plain" makes the first test expect shaped to be
    // false, and any other name makes it expect true. A new row for a bare MessagePack value needs
    // that prefix.
    const char* name;
    // Must hold one complete value and nothing after it, since the expected end is simply the
    // number of bytes it decodes to.
    std::string hex;
};

// Whole values, each exactly as long as its bytes.
const Case kWholeValues[] = {
    {"FQuat4fObject W 1", "d6 0f ff ff ff dd 94 " + kOne32 + kZero32 + kZero32 + kZero32},
    {"FTransformObject: ten doubles under 6", "d6 0f ff ff ff da 96 " + kTransformValues},
    {"FTransform3fObject",
     "d6 0f ff ff ff e0 96 " + kOne32 + kZero32 + kZero32 + kZero32 + kVector3f123 + kVector3f123},
    {"FQuatObject",
     "d6 0f ff ff ff d9 94 " + Doubles({"3f f0 00 00 00 00 00 00", "00 00 00 00 00 00 00 00",
                                        "00 00 00 00 00 00 00 00", "00 00 00 00 00 00 00 00"})},
    {"FTextObject, empty text", "d6 0f ff ff ff de 91 a0"},
    {"FTextObject, nil text", "d6 0f ff ff ff de 91 c0"},
    {"FVector (1, 2, 3)", "d6 0f ff ff ff dc 91 " + kVector123},
    {"FRotator3f", "d6 0f ff ff ff e1 91 " + kVector3f123},
    {"FVector3f of float 64 items", "d6 0f ff ff ff e2 91 " + kVector123},
    {"network id 42", "d6 0f ff ff ff a6 91 2a"},
    {"network id 300", "d6 0f ff ff ff a6 91 cd 01 2c"},
    {"FString é", "d6 0f ff ff ff df 91 a2 c3 a9"},
    {"empty TArray<int>", "d6 0f ff ff ff d6 91 90"},
    {"empty TSet<int>", "d6 0f ff ff ff cd 91 90"},
    {"empty TMap<int, int>", "d6 0f ff ff ff c2 91 80"},
    {"TArray<uint8_t> {1, 200}", "d6 0f ff ff ff d7 91 92 01 cc c8"},
    {"TArray<bool> {true, false}", "d6 0f ff ff ff d8 91 92 c3 c2"},
    {"TArray<FQuat4f> one identity", "d6 0f ff ff ff d0 91 91 " + kOne32 + kZero32 + kZero32 + kZero32},
    {"TArray<FQuat4f> two, array 16 header", "d6 0f ff ff ff d0 91 dc 00 02 " + kOne32 + kZero32 + kZero32 +
                                                 kZero32 + kZero32 + kZero32 + kZero32 + kOne32},
    {"TArray<FVector> of two", "d6 0f ff ff ff af 91 92 " + kVector123 + kVector123},
    {"TMap<int, uint8_t> {7: 9}", "d6 0f ff ff ff c3 91 81 07 09"},
    {"TMap<FString, bool> {a: true}", "d6 0f ff ff ff ba 91 81 a1 61 c3"},
    {"TMap<FString, FVector> {k: (1, 2, 3)}", "d6 0f ff ff ff b2 91 81 a1 6b " + kVector123},
    {"TMap<int, FString> nil value", "d6 0f ff ff ff bd 91 81 07 c0"},
    {"TSet<int> {5}", "d6 0f ff ff ff cd 91 91 05"},
    {"TArray<FTextObject> {Hi}", "d6 0f ff ff ff b0 91 91 d6 0f ff ff ff de 91 a2 48 69"},
    {"TArray<FTransformObject> of one", "d6 0f ff ff ff ac 91 91 d6 0f ff ff ff da 96 " + kTransformValues},
    {"TArray<std::shared_ptr<Object>> holding a -36 and nil",
     "d6 0f ff ff ff d2 91 92 d6 0f ff ff ff dc 91 " + kVector123 + "c0"},
    {"TMap<int, std::shared_ptr<Object>> {1: -38}",
     "d6 0f ff ff ff be 91 81 01 d6 0f ff ff ff da 96 " + kTransformValues},
    {"TMap<FString, std::shared_ptr<Object>> {a: 5}", "d6 0f ff ff ff b4 91 81 a1 61 05"},
    {"object vector holding a -36", "d6 10 ff ff ff ef 91 d6 0f ff ff ff dc 91 " + kVector123},
    {"object vector holding a -38 then a -35", "d6 10 ff ff ff ef 92 d6 0f ff ff ff da 96 " +
                                                   kTransformValues + "d6 0f ff ff ff dd 94 " + kOne32 +
                                                   kZero32 + kZero32 + kZero32},
    {"object map from a -36 to a -38",
     "d6 13 ff ff ff ec 81 d6 0f ff ff ff dc 91 " + kVector123 + "d6 0f ff ff ff da 96 " + kTransformValues},
    {"an ext 8 object header", "c7 04 0f ff ff ff a6 91 2a"},
    {"plain nil", "c0"},
    {"plain int 64", "d3 00 00 00 00 00 00 00 01"},
    {"plain str 8", "d9 02 68 69"},
    {"plain bin 16", "c5 00 03 01 02 03"},
    {"plain array of arrays", "92 91 01 93 a1 61 c2 cb 3f f0 00 00 00 00 00 00"},
    {"plain map 16", "de 00 01 a1 6b 92 01 02"},
};

TEST(ValueExtentTest, FindsTheEndOfEachValue)
{
    for (const Case& c : kWholeValues)
    {
        SCOPED_TRACE(c.name);
        const Bytes value = FromHex(c.hex);
        // Alone, behind two bytes of something else, and before a trailing value.
        Bytes around = FromHex("a1 78");
        // The bytes in front, a1 78, are a complete one-character string, and the 07 behind is a
        // complete integer. A finder that ignored its start offset, or read one value too many,
        // would thus meet valid data and give a wrong end instead of failing.
        around.insert(around.end(), value.begin(), value.end());
        around.push_back(0x07);
        const ValueExtent alone = FindValueExtent(value.data(), value.size(), 0);
        EXPECT_TRUE(alone.ok) << DecodeFailureText(alone.failure) << " at " << alone.end;
        EXPECT_EQ(alone.end, value.size());
        // Every row but the plain values holds an engine value, which only the table delimits.
        EXPECT_EQ(alone.shaped, !std::string(c.name).starts_with("plain"));
        const ValueExtent inside = FindValueExtent(around.data(), around.size(), 2);
        EXPECT_TRUE(inside.ok);
        // The end is an offset from the start of the buffer, not a length. For the FVector row the
        // value takes 7 + 27 = 34 bytes, so starting at 2 must give 36, one short of the buffer's
        // 37.
        EXPECT_EQ(inside.end, 2 + value.size());
    }
}

TEST(ValueExtentTest, RefusesEveryCutShortValue)
{
    for (const Case& c : kWholeValues)
    {
        SCOPED_TRACE(c.name);
        const Bytes value = FromHex(c.hex);
        // The cuts run from the empty input up to one byte less than the value. At cut 0 the
        // vector's data() may be null, so the finder has to refuse on the size before it reads
        // anything.
        for (std::size_t cut = 0; cut < value.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            // A copy of exactly the cut bytes, so that the sanitizer sees any read past them.
            const Bytes prefix(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(cut));
            const ValueExtent extent = FindValueExtent(prefix.data(), prefix.size(), 0);
            EXPECT_FALSE(extent.ok);
            // Which of the two is reported depends on where the cut falls. Inside a scalar the
            // bytes just run out, while a cut soon after a container header can leave a count
            // larger than the remaining bytes could hold.
            EXPECT_TRUE(extent.failure == DecodeFailure::kTruncated ||
                        extent.failure == DecodeFailure::kCount)
                << DecodeFailureText(extent.failure);
            // A refused value still reports an offset within the input, so the end can be used to
            // say where reading stopped.
            EXPECT_LE(extent.end, cut);
        }
    }
}

TEST(ValueExtentTest, ValuesOneAfterAnother)
{
    // A numbered property map as a replica set carries it: key, value, key, value.
    const Bytes map = FromHex("83 00 d6 0f ff ff ff dc 91 " + kVector123 + "15 d6 0f ff ff ff da 96 " +
                              kTransformValues + "cd 01 00 a2 48 69");
    // Start offsets of the three keys and three values, then the end of the map. Key 00 is at 1,
    // the 34-byte vector at 2, key 15 at 36, the 97-byte transform at 37 (a 7-byte head and ten
    // doubles of 9 bytes), the three-byte key cd 01 00 at 134 and the string at 137, which ends at
    // 140.
    const std::size_t expected[] = {1,         2, 2 + 34, 2 + 34 + 1, 2 + 34 + 1 + 97, 2 + 34 + 1 + 97 + 3,
                                    map.size()};
    // Steps over the single byte 83, the header of a map with three entries, so that the walk
    // starts at the first key.
    std::size_t at = 1;
    for (std::size_t i = 1; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        // Asserts instead of expecting, because each later offset builds on this one and a single
        // miss would make all the following steps fail as well.
        ASSERT_EQ(at, expected[i - 1]);
        const ValueExtent extent = FindValueExtent(map.data(), map.size(), at);
        ASSERT_TRUE(extent.ok);
        // The end is exclusive, so it is also the start of the next value and needs no adjustment.
        at = extent.end;
    }
    // The loop compares an offset only before reading from it, so the end of the last value is
    // checked here.
    EXPECT_EQ(at, map.size());
    const ValueExtent whole = FindValueExtent(map.data(), map.size(), 0);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.end, map.size());
    // An offset at or past the end reads nothing.
    EXPECT_EQ(FindValueExtent(map.data(), map.size(), map.size()).failure, DecodeFailure::kTruncated);
    // Here size minus offset would be 140 - 145, which wraps to a huge number in unsigned
    // arithmetic. The offset has to be compared with the size before any remainder is taken.
    EXPECT_EQ(FindValueExtent(map.data(), map.size(), map.size() + 5).failure, DecodeFailure::kTruncated);
}

TEST(ValueExtentTest, KitObjectsByTheirOwnCount)
{
    using namespace nolva::client::core;
    RegisterCoreClasses();
    auto response = std::make_shared<test::TestResponse>();
    response->m_text = "a text";
    auto generic = std::make_shared<message::ParameterResponseMessage>();
    generic->m_parameterClasses = {
        nolva::net::object::MetaClassT<message::DefaultResponseMessage>::GetInstance(), nullptr};
    auto vector = std::make_shared<nolva::net::object::ObjectVectorObject>();
    // The vector nests the other two objects with a null between them, so its encoding covers
    // objects inside an object and a nil element in one value.
    vector->m_value = {response, nullptr, generic};
    const nolva::test::ObjectPtr objects[] = {response, generic, vector};
    for (const auto& object : objects)
    {
        SCOPED_TRACE(object->GetMetaClass()->GetName());
        // The expected end comes from the kit's own encoder here, not from bytes written by hand,
        // which ties the finder to what the kit really writes.
        const Bytes bytes = nolva::test::Encode(object);
        const ValueExtent extent = FindValueExtent(bytes.data(), bytes.size(), 0);
        EXPECT_TRUE(extent.ok) << DecodeFailureText(extent.failure);
        EXPECT_EQ(extent.end, bytes.size());
        for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        {
            const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_FALSE(FindValueExtent(prefix.data(), prefix.size(), 0).ok) << cut;
        }
    }
    // A plain type's class is no object class, as the kit's reader holds.
    const std::int32_t plain = nolva::net::object::MetaClassT<double, 0>::GetInstance()->GetClassId();
    // Apart from its class the value is well formed: an object header, a count of one and the
    // double 1.0. The class id is thus the only reason left to refuse it, and the id must come
    // back in the result.
    const Bytes bytes = FromHex("d6 0f " + nolva::test::IdHex(plain) + " 91 cb 3f f0 00 00 00 00 00 00");
    const ValueExtent extent = FindValueExtent(bytes.data(), bytes.size(), 0);
    EXPECT_FALSE(extent.ok);
    EXPECT_EQ(extent.failure, DecodeFailure::kWrongClass);
    EXPECT_EQ(extent.classId, plain);
}

struct Hostile
{
    const char* name;
    std::string hex;
    DecodeFailure failure;
    // The class id expected in the result. It is 0 where the fault lies in a nested item rather
    // than in the object's own class or count: -36 under a count of 3 reports -36, but an
    // oversized array inside an object reports 0. The row for class id 0 expects 0 as well, so 0
    // alone does not mean that no class was read.
    std::int32_t classId;
};

TEST(ValueExtentTest, RefusesHostileInput)
{
    // Several rows are sized to reach one particular check. The quaternion row claims 15 elements
    // with 28 bytes left, which one byte per element would allow, so the element's own size must
    // decide. The map row claims 3 entries, at least 6 bytes, with 4 left. The zeros after the nil
    // in a -80 element leave seven bytes, as many as an object header and its count take, so the
    // nil itself is what gets refused.
    const Hostile cases[] = {
        {"an unknown class", "d6 0f 00 00 30 39 90", DecodeFailure::kUnknownClass, 12345},
        {"an unknown class inside an object vector", "d6 10 ff ff ff ef 91 d6 0f 00 00 30 39 90",
         DecodeFailure::kUnknownClass, 12345},
        {"an unknown generic class", "d6 15 00 00 30 39 90 90", DecodeFailure::kUnknownClass, 12345},
        {"class id 0", "d6 0f 00 00 00 00 90 c0", DecodeFailure::kWrongClass, 0},
        {"an engine id under the generic tag", "d6 15 ff ff ff dc 90 91 " + kVector123,
         DecodeFailure::kUnknownClass, -36},
        {"a tag the stream does not carry", "d6 16 ff ff ff dc 91 01", DecodeFailure::kWrongClass, -36},
        {"a header of 8 data bytes", "d7 0f 00 00 00 00 ff ff ff dc 91", DecodeFailure::kWrongType, 0},
        {"the format byte c1", "c1", DecodeFailure::kWrongType, 0},
        {"-36 under a count of 3", "d6 0f ff ff ff dc 93 " + kVector123, DecodeFailure::kCount, -36},
        {"-38 under a count of 10", "d6 0f ff ff ff da 9a " + kTransformValues, DecodeFailure::kCount, -38},
        {"-36 without a count", "d6 0f ff ff ff dc " + kVector123, DecodeFailure::kWrongType, 0},
        {"an integer for a vector component", "d6 0f ff ff ff dc 91 01 02 03", DecodeFailure::kWrongType, 0},
        {"a float for a map key", "d6 0f ff ff ff c2 91 81 " + kOne32 + "01", DecodeFailure::kWrongType, 0},
        {"an integer for a string", "d6 0f ff ff ff df 91 05", DecodeFailure::kWrongType, 0},
        {"a map for an array", "d6 0f ff ff ff d6 91 80", DecodeFailure::kWrongType, 0},
        {"a -38 header in a -80 element", "d6 0f ff ff ff b0 91 91 d6 0f ff ff ff da 96 " + kTransformValues,
         DecodeFailure::kWrongClass, -38},
        {"nil in a -80 element", "d6 0f ff ff ff b0 91 91 c0 00 00 00 00 00 00", DecodeFailure::kWrongType,
         0},
        {"array count 0x7fffffff", "d6 0f ff ff ff d6 91 dd 7f ff ff ff 01", DecodeFailure::kCount, 0},
        {"array count 0x80000000", "d6 0f ff ff ff d6 91 dd 80 00 00 00 01", DecodeFailure::kCount, 0},
        {"more quaternions than the bytes hold",
         "d6 0f ff ff ff d0 91 9f " + kOne32 + kZero32 + kZero32 + kZero32 + "01 02 03 04 05 06 07 08",
         DecodeFailure::kCount, 0},
        {"map count beyond half the bytes", "d6 0f ff ff ff c2 91 83 01 02 03 04", DecodeFailure::kCount, 0},
        {"plain map 32 of 0xffffffff", "df ff ff ff ff 01 02", DecodeFailure::kCount, 0},
        {"str 32 longer than the bytes", "db 00 00 00 10 61", DecodeFailure::kTruncated, 0},
    };
    for (const Hostile& h : cases)
    {
        SCOPED_TRACE(h.name);
        const Bytes bytes = FromHex(h.hex);
        const ValueExtent extent = FindValueExtent(bytes.data(), bytes.size(), 0);
        EXPECT_FALSE(extent.ok);
        // The exact reason is compared, not just the refusal, so reordering the finder's checks
        // can fail rows that are wrong in more than one way.
        EXPECT_EQ(extent.failure, h.failure) << DecodeFailureText(extent.failure);
        EXPECT_EQ(extent.classId, h.classId);
        EXPECT_LE(extent.end, bytes.size());
    }
}

// Objects in objects, and plain containers in plain containers, up to the kit's depth and one beyond.
TEST(ValueExtentTest, DepthBound)
{
    // A level is a prefix that opens one container and stops where its single element begins.
    // Repeating it nests the containers, and since MessagePack has no closing bytes, one innermost
    // value completes them all.
    struct Nest
    {
        const char* name;
        std::string level;
        std::string innermost;
    };
    // An object level spans its header, its count and the array or map inside, yet it uses up one
    // step of depth, the same as the single byte 91 of a plain array. The nil in the middle adds
    // none.
    const Nest nests[] = {
        {"-46 in -46", "d6 0f ff ff ff d2 91 91 ", "c0"},
        {"plain arrays", "91 ", "c0"},
        {"-66 in -66", "d6 0f ff ff ff be 91 81 01 ", "c0"},
    };
    for (const Nest& nest : nests)
    {
        SCOPED_TRACE(nest.name);
        for (const int levels : {kMaxValueDepth, kMaxValueDepth + 1})
        {
            std::string hex;
            for (int i = 0; i < levels; ++i)
            {
                hex += nest.level;
            }
            const Bytes bytes = FromHex(hex + nest.innermost);
            const ValueExtent extent = FindValueExtent(bytes.data(), bytes.size(), 0);
            // The bound is inclusive: exactly kMaxValueDepth levels are accepted and one more is
            // refused.
            EXPECT_EQ(extent.ok, levels <= kMaxValueDepth) << levels;
            if (levels > kMaxValueDepth)
            {
                EXPECT_EQ(extent.failure, DecodeFailure::kDepth);
            }
            else
            {
                EXPECT_EQ(extent.end, bytes.size());
            }
        }
    }
    // The bomb: far deeper than the bound, with no end.
    std::string bomb;
    // Makes 80000 bytes, eight for each level, and leaves out the innermost value.
    for (int i = 0; i < 10000; ++i)
    {
        bomb += "d6 0f ff ff ff d2 91 91 ";
    }
    const Bytes bytes = FromHex(bomb);
    // The input is also cut short, but the depth must be reported, which shows that the finder
    // stops at the bound and does not first descend through all 10000 levels to the missing end.
    EXPECT_EQ(FindValueExtent(bytes.data(), bytes.size(), 0).failure, DecodeFailure::kDepth);
}

} // namespace
