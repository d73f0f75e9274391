/*
 * Pins down the wire bytes, class ids and failure behaviour of the object wrappers that carry
 * engine values in MessagePack messages. Small templates turn each value type and id pair into a
 * plain case struct, so one loop can run over many template instances. The loops write an object,
 * compare the bytes with hex spelled out in the table, read it back and check the result. Further
 * tests look at the metaclasses behind the ids, then feed in what must be refused: cut messages,
 * impossible counts, nesting past 64 levels and strings the encoder throws on.
 */
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/EngineValueClasses.h"
#include "Values/StructWrapperObjects.h"

#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/WireBytes.h"
#include "support/WirePaths.h"

#include <gtest/gtest.h>
#include <msgpack/adaptor/check_container_size.hpp>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace nolva::net::object;
using nolva::test::Bytes;
using nolva::test::ExpectBothWays;
using nolva::test::ExpectEveryPrefixFails;
using nolva::test::FromHex;
using ObjectPtr = std::shared_ptr<Object>;

// The id is part of the type, so the same value type under two ids gives two unrelated classes,
// each with its own metaclass.
template <class X, int Id>
using Wrapper = ComparableWrapperObjectImpl<X, Id>;

// One row of the first test. The wrapper's template type is hidden behind std::function, which
// lets rows of different value types share one array.
struct Case
{
    const char* name;
    // Builds a new object on each call from a copy of the value, so the row keeps no object alive
    // between uses.
    std::function<ObjectPtr()> make;
    // The complete message, header included, as spaced hex pairs; FromHex turns it into bytes
    // where a raw message is needed.
    std::string hex;
    // Checks the value read back.
    std::function<bool(const Object&)> matches;
};

// X and Id are spelled out by the caller and S is deduced from the comparison. Both lambdas
// capture the value by copy, because the case outlives this call's parameters.
template <class X, int Id, class S>
Case Row(const char* name, X value, std::string hex, S same)
{
    return Case{name, [value] { return std::make_shared<Wrapper<X, Id>>(value); }, std::move(hex),
                [value, same](const Object& back)
                {
                    // The cast makes the check cover the class as well as the value: an object
                    // read back under another id, even one holding an equal value, gives null here
                    // and the row fails.
                    const auto* typed = dynamic_cast<const Wrapper<X, Id>*>(&back);
                    return typed != nullptr && same(typed->m_value, value);
                }};
}

// For value types whose == is exact enough. Rows pass their own comparison where it is not: the
// engine's == on FString ignores case, so "Hi" and "hi" would count as equal, and object pointers
// differ after a read even when the contents match.
const auto kEqual = [](const auto& a, const auto& b) { return a == b; };

TEST(ComparableWrapperObjectImplTest, WholeObjectsBothWays)
{
    TMap<int, int> pairs;
    pairs.Add(7, 9);
    // The doubles 1, 2 and 3, each as marker cb and eight big-endian bytes. A vector is these 27
    // bytes in a row with no array header of its own, while the float types use ca and four bytes.
    const std::string vector123 =
        "cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 cb 40 08 00 00 00 00 00 00";
    // Each message starts with d6 0f, a four-byte extension of type 0f holding the class id in
    // big-endian two's complement: -36 is ff ff ff dc, since 0xdc is 220 and 220 - 256 = -36. The
    // 91 after it is an array of one, the wrapper's single property. A container's own count
    // follows that, so {1, 2} under -42 ends in 91 92 01 02.
    const Case cases[] = {
        Row<FVector, -36>("-36 (1, 2, 3)", FVector(1, 2, 3), "d6 0f ff ff ff dc 91 " + vector123, kEqual),
        Row<FRotator3f, -31>("-31", FRotator3f(1, 2, 3),
                             "d6 0f ff ff ff e1 91 ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00", kEqual),
        Row<FNolvaNetworkId, -90>("-90 id 42", FNolvaNetworkId(42), "d6 0f ff ff ff a6 91 2a",
                                  [](const FNolvaNetworkId& a, const FNolvaNetworkId& b)
                                  { return a.NumericId == b.NumericId && a.StringId == b.StringId; }),
        Row<FString, -33>("-33 Hi", FString(u"Hi"), "d6 0f ff ff ff df 91 a2 48 69",
                          [](const FString& a, const FString& b)
                          { return a.Equals(b, ESearchCase::CaseSensitive); }),
        Row<TArray<int>, -42>("-42 {1, 2}", TArray<int>{1, 2}, "d6 0f ff ff ff d6 91 92 01 02", kEqual),
        Row<TArray<FVector>, -81>("-81 of two", TArray<FVector>{FVector(1, 2, 3), FVector(1, 2, 3)},
                                  "d6 0f ff ff ff af 91 92 " + vector123 + " " + vector123, kEqual),
        Row<TMap<int, int>, -62>("-62 {7: 9}", pairs, "d6 0f ff ff ff c2 91 81 07 09",
                                 [](const TMap<int, int>& a, const TMap<int, int>& b)
                                 { return a.Num() == b.Num() && a.FindRef(7) == b.FindRef(7); }),
        Row<TSet<int>, -51>("-51 {5}", TSet<int>{5}, "d6 0f ff ff ff cd 91 91 05",
                            [](const TSet<int>& a, const TSet<int>& b) { return a.Array() == b.Array(); }),
        Row<TArray<ObjectPtr>, -46>(
            "-46 holding a -36", TArray<ObjectPtr>{std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 3))},
            "d6 0f ff ff ff d2 91 91 d6 0f ff ff ff dc 91 " + vector123,
            [](const TArray<ObjectPtr>& a, const TArray<ObjectPtr>&)
            { return a.Num() == 1 && a[0] != nullptr && a[0]->GetMetaClass()->GetClassId() == -36; }),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectPtr back = ExpectBothWays(*c.make(), c.hex);
        // Must stop the test rather than just record a failure, as the next line dereferences the
        // pointer.
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(c.matches(*back));
        // A message that ends early must be reported as a failed read, wherever the end falls, and
        // not as a shorter value.
        ExpectEveryPrefixFails(FromHex(c.hex));
    }
}

// Unlike Case, this holds the object itself and no comparison: the test judges a read object by
// the bytes it writes again, so value types without a usable == need no special handling.
struct WholeCase
{
    std::string name;
    ObjectPtr object;
    std::string hex;
};

// One object of the class under its fixed id, with one property holding the value's bytes.
template <class X, int Id>
WholeCase Whole(X value, const std::string& valueHex)
{
    // The id's bytes are computed from the template argument, so a row spells out only the value.
    // Id -36 with the three doubles gives d6 0f ff ff ff dc 91 and then those doubles. Rows that
    // need another header, as the object vector and map do, fill in the struct directly.
    return WholeCase{std::to_string(Id), std::make_shared<Wrapper<X, Id>>(std::move(value)),
                     "d6 0f " + nolva::test::IdHex(Id) + " 91 " + valueHex};
}

// Makes a map of a single entry, which keeps the expected bytes independent of the order in which
// a map is walked.
template <class K, class V>
TMap<K, V> MapOf(K key, V value)
{
    TMap<K, V> map;
    map.Add(std::move(key), std::move(value));
    return map;
}

// One object of every value wrapper, and of the kit's object vector and map holding them: written and read
// through the direct path and the interfaces, each read object writing the same bytes again, and every cut
// failing cleanly. The value bytes are those of the value tables.
TEST(ComparableWrapperObjectImplTest, EveryClassBothPaths)
{
    // Has to come before any reading, because the reader gets only a numeric id from the message
    // and must find the class that belongs to it.
    BuildEngineValueClasses();
    const std::string floats = "ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00";
    const std::string doubles =
        "cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 cb 40 08 00 00 00 00 00 00";
    const std::string hi = "a2 48 69";
    const std::string hiObject = "d6 0f ff ff ff df 91 a2 48 69";
    const std::string k = "a1 6b";
    const FString key(u"k");
    const FString text(u"Hi");
    const FVector3f v3f(1, 2, 3);
    const FRotator3f r3f(1, 2, 3);
    const FVector v(1, 2, 3);
    const FRotator r(1, 2, 3);
    const ObjectPtr hiWrapper = std::make_shared<Wrapper<FString, -33>>(text);
    ObjectMap objectMap;
    // The kit's map has objects on both sides, so even the string key is written as a full -33
    // object with its own header, not as a bare string.
    objectMap.emplace(std::make_shared<Wrapper<FString, -33>>(key),
                      std::make_shared<Wrapper<FVector, -36>>(v));
    // The values are picked to cross encoding boundaries. 200 does not fit the one-byte form that
    // ends at 127 and becomes cc c8; -33 is just below the one-byte negatives, which end at -32,
    // and becomes d0 df, while -5 is plain fb. A null object is c0 and an empty string a0.
    // Quaternions go out with W first: (1, 2, 3, 4) starts with the bytes of 4. Types 10 and 13
    // are the object vector and map, whose element count follows the id directly, with no 91
    // between.
    const WholeCase cases[] = {
        Whole<FVector3f, -30>(v3f, floats),
        Whole<FRotator3f, -31>(r3f, floats),
        Whole<FString, -33>(text, hi),
        Whole<FVector, -36>(v, doubles),
        Whole<FRotator, -37>(r, doubles),
        Whole<FNolvaNetworkId, -90>(FNolvaNetworkId(-5), "fb"),
        Whole<TArray<bool>, -40>(TArray<bool>{true, false}, "92 c3 c2"),
        Whole<TArray<unsigned char>, -41>(TArray<unsigned char>{1, 200}, "92 01 cc c8"),
        Whole<TArray<int>, -42>(TArray<int>{1, -1}, "92 01 ff"),
        Whole<TArray<float>, -43>(TArray<float>{1.5f}, "91 ca 3f c0 00 00"),
        Whole<TArray<FVector3f>, -44>(TArray<FVector3f>{v3f}, "91 " + floats),
        Whole<TArray<FRotator3f>, -45>(TArray<FRotator3f>{r3f}, "91 " + floats),
        Whole<TArray<ObjectPtr>, -46>(TArray<ObjectPtr>{nullptr, hiWrapper}, "92 c0 " + hiObject),
        Whole<TArray<FString>, -47>(TArray<FString>{text, FString()}, "92 " + hi + " a0"),
        Whole<TArray<FQuat4f>, -48>(TArray<FQuat4f>{FQuat4f(1, 2, 3, 4)}, "91 ca 40 80 00 00 " + floats),
        Whole<TArray<FVector>, -81>(TArray<FVector>{v}, "91 " + doubles),
        Whole<TArray<FRotator>, -82>(TArray<FRotator>{r}, "91 " + doubles),
        Whole<TArray<FQuat>, -83>(TArray<FQuat>{FQuat(1, 2, 3, 4)},
                                  "91 cb 40 10 00 00 00 00 00 00 " + doubles),
        Whole<TSet<unsigned char>, -50>(TSet<unsigned char>{200}, "91 cc c8"),
        Whole<TSet<int>, -51>(TSet<int>{5, 6}, "92 05 06"),
        Whole<TSet<float>, -52>(TSet<float>{1.5f}, "91 ca 3f c0 00 00"),
        Whole<TSet<FVector3f>, -53>(TSet<FVector3f>{v3f}, "91 " + floats),
        Whole<TSet<FString>, -54>(TSet<FString>{text}, "91 " + hi),
        Whole<TSet<FVector>, -55>(TSet<FVector>{v}, "91 " + doubles),
        Whole<TMap<int, bool>, -60>(MapOf(1, true), "81 01 c3"),
        Whole<TMap<int, unsigned char>, -61>(MapOf(1, static_cast<unsigned char>(200)), "81 01 cc c8"),
        Whole<TMap<int, int>, -62>(MapOf(7, 9), "81 07 09"),
        Whole<TMap<int, float>, -63>(MapOf(1, 1.5f), "81 01 ca 3f c0 00 00"),
        Whole<TMap<int, FVector3f>, -64>(MapOf(1, v3f), "81 01 " + floats),
        Whole<TMap<int, FRotator3f>, -65>(MapOf(1, r3f), "81 01 " + floats),
        Whole<TMap<int, ObjectPtr>, -66>(MapOf(1, hiWrapper), "81 01 " + hiObject),
        Whole<TMap<int, FString>, -67>(MapOf(1, text), "81 01 " + hi),
        Whole<TMap<int, FVector>, -68>(MapOf(1, v), "81 01 " + doubles),
        Whole<TMap<int, FRotator>, -69>(MapOf(1, r), "81 01 " + doubles),
        Whole<TMap<FString, bool>, -70>(MapOf(key, false), "81 " + k + " c2"),
        Whole<TMap<FString, unsigned char>, -71>(MapOf(key, static_cast<unsigned char>(200)),
                                                 "81 " + k + " cc c8"),
        Whole<TMap<FString, int>, -72>(MapOf(key, -33), "81 " + k + " d0 df"),
        Whole<TMap<FString, float>, -73>(MapOf(key, 1.5f), "81 " + k + " ca 3f c0 00 00"),
        Whole<TMap<FString, FVector3f>, -74>(MapOf(key, v3f), "81 " + k + " " + floats),
        Whole<TMap<FString, FRotator3f>, -75>(MapOf(key, r3f), "81 " + k + " " + floats),
        Whole<TMap<FString, ObjectPtr>, -76>(MapOf(key, ObjectPtr()), "81 " + k + " c0"),
        Whole<TMap<FString, FString>, -77>(MapOf(key, text), "81 " + k + " " + hi),
        Whole<TMap<FString, FVector>, -78>(MapOf(key, v), "81 " + k + " " + doubles),
        Whole<TMap<FString, FRotator>, -79>(MapOf(key, r), "81 " + k + " " + doubles),
        {"-17 holding a -36",
         std::make_shared<ObjectVectorObject>(ObjectVector{std::make_shared<Wrapper<FVector, -36>>(v)}),
         "d6 10 ff ff ff ef 91 d6 0f ff ff ff dc 91 " + doubles},
        {"-17 holding a -46 of a -33 and a -55",
         std::make_shared<ObjectVectorObject>(
             ObjectVector{std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>(TArray<ObjectPtr>{hiWrapper}),
                          std::make_shared<Wrapper<TSet<FVector>, -55>>(TSet<FVector>{v})}),
         "d6 10 ff ff ff ef 92 d6 0f ff ff ff d2 91 91 " + hiObject + " d6 0f ff ff ff c9 91 91 " + doubles},
        {"-20 of a -33 key and a -36 value", std::make_shared<ObjectMapObject>(objectMap),
         "d6 13 ff ff ff ec 81 d6 0f ff ff ff df 91 " + k + " d6 0f ff ff ff dc 91 " + doubles},
    };
    // Takes in what is logged during the loop, where every cut message is a failing read; this
    // test makes no claim about the log itself.
    nolva::test::LogCapture capture;
    for (const WholeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The check runs on each object read back. NormalHex brings the table's spelling into the
        // form ToHex produces, so the two strings differ only if the bytes do.
        nolva::test::ExpectBothPaths(
            *c.object, c.hex,
            [&c](const Object& back)
            { EXPECT_EQ(nolva::test::ToHex(nolva::test::Encode(&back)), nolva::test::NormalHex(c.hex)); });
        nolva::test::ExpectEveryPrefixFailsBothPaths(FromHex(c.hex));
    }
}

// Holds plain function pointers, which the lambdas in Row can convert to because they capture
// nothing. A metaclass is therefore asked for only when its row is run.
struct IdCase
{
    std::int32_t id;
    const MetaClass* (*metaClass)();
    // The metaclass of the wrapper template without an id, which is expected as the direct and
    // only base.
    const MetaClass* (*base)();
};

// Shares its name with the builder above but takes no arguments, so a call with empty parentheses
// can only mean this one.
template <class X, int Id>
IdCase Row()
{
    return IdCase{Id, [] { return static_cast<const MetaClass*>(MetaClassT<Wrapper<X, Id>>::GetInstance()); },
                  [] { return static_cast<const MetaClass*>(MetaClassT<WrapperObjectT<X>>::GetInstance()); }};
}

using uint8 = unsigned char;

// The value wrappers of the engine values, by their fixed ids.
TEST(ComparableWrapperObjectImplTest, ClassIdTable)
{
    nolva::test::LogCapture capture;
    // These numbers are what a message carries in place of a type name. Changing one alters the
    // bytes of every message that holds the class, so a peer still using the old number could no
    // longer match it.
    const IdCase cases[] = {
        Row<FRotator3f, -31>(),
        Row<FRotator, -37>(),
        Row<FVector3f, -30>(),
        Row<FVector, -36>(),
        Row<FNolvaNetworkId, -90>(),
        Row<FString, -33>(),
        Row<TArray<uint8>, -41>(),
        Row<TArray<int>, -42>(),
        Row<TArray<float>, -43>(),
        Row<TArray<FQuat4f>, -48>(),
        Row<TArray<FQuat>, -83>(),
        Row<TArray<FRotator3f>, -45>(),
        Row<TArray<FRotator>, -82>(),
        Row<TArray<FVector3f>, -44>(),
        Row<TArray<FVector>, -81>(),
        Row<TArray<ObjectPtr>, -46>(),
        Row<TArray<FString>, -47>(),
        Row<TArray<FTextObject>, -80>(),
        Row<TArray<FTransform3fObject>, -49>(),
        Row<TArray<FTransformObject>, -84>(),
        Row<TArray<bool>, -40>(),
        Row<TMap<int, uint8>, -61>(),
        Row<TMap<int, int>, -62>(),
        Row<TMap<int, float>, -63>(),
        Row<TMap<int, FRotator3f>, -65>(),
        Row<TMap<int, FRotator>, -69>(),
        Row<TMap<int, FVector3f>, -64>(),
        Row<TMap<int, FVector>, -68>(),
        Row<TMap<int, ObjectPtr>, -66>(),
        Row<TMap<int, FString>, -67>(),
        Row<TMap<int, bool>, -60>(),
        Row<TMap<FString, uint8>, -71>(),
        Row<TMap<FString, int>, -72>(),
        Row<TMap<FString, float>, -73>(),
        Row<TMap<FString, FRotator3f>, -75>(),
        Row<TMap<FString, FRotator>, -79>(),
        Row<TMap<FString, FVector3f>, -74>(),
        Row<TMap<FString, FVector>, -78>(),
        Row<TMap<FString, ObjectPtr>, -76>(),
        Row<TMap<FString, FString>, -77>(),
        Row<TMap<FString, bool>, -70>(),
        Row<TSet<uint8>, -50>(),
        Row<TSet<int>, -51>(),
        Row<TSet<float>, -52>(),
        Row<TSet<FVector3f>, -53>(),
        Row<TSet<FVector>, -55>(),
        Row<TSet<FString>, -54>(),
    };
    for (const IdCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        const MetaClass* metaClass = c.metaClass();
        EXPECT_EQ(metaClass->GetClassId(), c.id);
        EXPECT_EQ(metaClass->GetName(), std::to_string(c.id));
        // Also catches an id used twice: the lookup can return only one of the two classes, so the
        // row of the other one fails.
        EXPECT_EQ(MetaClass::FindByClassId(c.id), metaClass);
        // Stops the test when the count is wrong, since the next line indexes the first base.
        ASSERT_EQ(metaClass->GetBases().size(), 1u);
        EXPECT_EQ(metaClass->GetBases()[0].metaClass, c.base());
        // The caller owns the new instance, so each row deletes it. Asking the instance for its
        // metaclass shows that the factory makes this very class and not its base.
        Object* made = static_cast<Object*>(metaClass->CreateInstance());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetMetaClass(), metaClass);
        delete made;
    }
}

// Looks at two wrappers in detail, the state of a newly made instance included, and then at
// headers whose id or property count must not lead to an object.
TEST(ComparableWrapperObjectImplTest, MetaclassesAndNewInstances)
{
    const MetaClass* vector = MetaClassT<Wrapper<FVector, -36>>::GetInstance();
    EXPECT_EQ(vector->GetName(), "-36");
    EXPECT_EQ(vector->GetDisplayName(), "ComparableWrapperObjectImpl");
    EXPECT_EQ(MetaClass::FindByClassId(-36), vector);
    ASSERT_EQ(vector->GetBases().size(), 1u);
    EXPECT_EQ(vector->GetBases()[0].metaClass, (MetaClassT<WrapperObjectT<FVector>, 1>::GetInstance()));
    // With the base at offset 0, a pointer to the wrapper and one to its base hold the same
    // address, so going from one to the other needs no adjustment.
    EXPECT_EQ(vector->GetBases()[0].offset, 0);

    auto* made = static_cast<Wrapper<FVector, -36>*>(vector->CreateInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_value, FVector());
    // A new instance starts with an empty comparator; code that wants one has to set it.
    EXPECT_FALSE(made->m_comparator);
    delete made;
    nolva::test::LogCapture capture;
    auto* id = static_cast<Wrapper<FNolvaNetworkId, -90>*>(
        MetaClassT<Wrapper<FNolvaNetworkId, -90>>::GetInstance()->CreateInstance());
    ASSERT_NE(id, nullptr);
    // A new id is -1 in both of its forms, the number and the string, not 0 and an empty string.
    // The two fields have to agree.
    EXPECT_EQ(id->m_value.NumericId, -1);
    EXPECT_EQ(id->m_value.StringId, FString(u"-1"));
    delete id;

    // A plain metaclass's id, or the abstract wrapper's, in an object header makes nothing.
    struct Hostile
    {
        const char* name;
        std::string hex;
    };
    // The abstract wrapper has no fixed number to spell out here, so its id is taken from the
    // metaclass at run time.
    const std::string wrapperId =
        nolva::test::IdHex(MetaClassT<WrapperObjectT<FVector>, 1>::GetInstance()->GetClassId());
    // Apart from the wrong id, the first three messages have a plausible body, and the last has
    // the right id but announces two properties (92) where the class has one.
    const Hostile cases[] = {
        {"the id of FVector", "d6 0f ab 08 61 c6 93 ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00"},
        {"the id of TArray<int>", "d6 0f bd d5 9e 23 91 90"},
        {"the abstract wrapper", "d6 0f " + wrapperId +
                                     " 91 cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 cb "
                                     "40 08 00 00 00 00 00 00"},
        {"a count other than the property count", "d6 0f ff ff ff dc 92 " + std::string("01 02")},
    };
    (void)MetaClassT<FVector, 0>::GetInstance();
    (void)MetaClassT<TArray<int>, 0>::GetInstance();
    // The metaclasses of the two plain types were requested just before this loop, so that their
    // ids belong to existing classes and the refusal is not merely that of an unknown number.
    for (const Hostile& h : cases)
    {
        SCOPED_TRACE(h.name);
        const auto decoded = nolva::test::Decode(FromHex(h.hex));
        // Accepts either outcome that yields no object: a failed read, or a read that succeeds
        // with null.
        EXPECT_FALSE(decoded.ok && decoded.object != nullptr);
    }
}

// Every container wrapper refuses a count its bytes cannot hold before it makes room: under the sanitizer a
// reservation of 2^31 elements would end the test.
TEST(ComparableWrapperObjectImplTest, HugeCountsInEveryContainerWrapper)
{
    // The messages below name their classes only by number. Without the classes in place a read
    // could fail on the id alone, and the count would never be looked at.
    BuildEngineValueClasses();
    nolva::test::LogCapture capture;
    // The 21 array and set wrappers; the loop below adds the 20 maps, whose ids run without a gap
    // from -79 to -60.
    std::vector<std::int32_t> containers{-40, -41, -42, -43, -44, -45, -46, -47, -48, -49, -80,
                                         -81, -82, -83, -84, -50, -51, -52, -53, -54, -55};
    for (std::int32_t id = -79; id <= -60; ++id)
    {
        containers.push_back(id);
    }
    std::vector<std::string> hostile;
    for (std::int32_t id : containers)
    {
        const bool isMap = id >= -79 && id <= -60;
        // dd and df announce an array and a map with a four-byte count. Sets take dd as well,
        // since they travel as arrays.
        const std::string head = "d6 0f " + nolva::test::IdHex(id) + " 91 " + (isMap ? "df " : "dd ");
        // In order: the largest signed 32-bit count, the first that turns negative when held as a
        // signed int, the one that turns into -1, and 65536, which looks reasonable but is still
        // far more than the three bytes that follow can hold.
        for (const char* count : {"7f ff ff ff", "80 00 00 00", "ff ff ff ff", "00 01 00 00"})
        {
            hostile.push_back(head + count + " 01 02 03");
        }
    }
    // 41 containers with four counts each make 164 messages. A container added to the list without
    // changing this number fails here.
    ASSERT_EQ(hostile.size(), 41u * 4);
    for (const std::string& hex : hostile)
    {
        SCOPED_TRACE(hex);
        // Each message goes through the concrete decoder and through the interface one, as the two
        // read along different paths and both need the check.
        for (const auto& decoded :
             {nolva::test::DecodeWith<nolva::net::io::msgpack::MessagePackDecoder>(FromHex(hex)),
              nolva::test::DecodeWith<nolva::test::InterfaceDecoder>(FromHex(hex))})
        {
            EXPECT_FALSE(decoded.ok);
            // No half-filled container may come back along with the failure.
            EXPECT_EQ(decoded.object, nullptr);
        }
    }
}

// Containers of objects, in any mix, count towards the object stream's depth limit of 64, on both sides.
TEST(ComparableWrapperObjectImplTest, NestedContainersStopAtTheDepthLimit)
{
    // Needed for the decoding further down, which finds the container classes by the ids in the
    // bytes.
    BuildEngineValueClasses();
    using Wrap = std::function<ObjectPtr(ObjectPtr)>;
    const Wrap inArray = [](ObjectPtr inner)
    { return std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>(TArray<ObjectPtr>{std::move(inner)}); };
    const Wrap inIntMap = [](ObjectPtr inner)
    {
        TMap<int, ObjectPtr> map;
        map.Add(1, std::move(inner));
        return std::make_shared<Wrapper<TMap<int, ObjectPtr>, -66>>(map);
    };
    const Wrap inNameMap = [](ObjectPtr inner)
    {
        TMap<FString, ObjectPtr> map;
        map.Add(FString(u"k"), std::move(inner));
        return std::make_shared<Wrapper<TMap<FString, ObjectPtr>, -76>>(map);
    };
    const Wrap inVector = [](ObjectPtr inner)
    { return std::make_shared<ObjectVectorObject>(ObjectVector{std::move(inner)}); };
    // The nested object goes in as the map's value. The key is a small object of its own beside it
    // and adds nothing to the depth of the chain.
    const Wrap inObjectMap = [](ObjectPtr inner)
    {
        ObjectMap map;
        map.emplace(std::make_shared<Wrapper<FString, -33>>(FString(u"k")), std::move(inner));
        return std::make_shared<ObjectMapObject>(std::move(map));
    };
    struct Case
    {
        const char* name;
        std::vector<Wrap> cycle;  // the containers from the outside in, repeated
        std::string oneMoreLevel; // a header that wraps one more level around the whole
    };
    // Each header has to end exactly where its inner object begins. For -66 that means 81 01, a
    // map of one entry and its key 1; for -76 it is 81 a1 6b, with the key "k". The mixed row uses
    // an object vector, whose 91 is already its element count.
    const Case cases[] = {
        {"-46 in -46", {inArray}, "d6 0f ff ff ff d2 91 91"},
        {"-66 in -66", {inIntMap}, "d6 0f ff ff ff be 91 81 01"},
        {"-76 in -76", {inNameMap}, "d6 0f ff ff ff b4 91 81 a1 6b"},
        {"-46, -17, -66, -20, -76",
         {inArray, inVector, inIntMap, inObjectMap, inNameMap},
         "d6 10 ff ff ff ef 91"},
    };
    nolva::test::LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The last depth below the limit, the limit itself and the first one past it, so a check
        // that is off by one in either direction fails.
        for (int depth : {63, 64, 65})
        {
            SCOPED_TRACE(depth);
            // The innermost level holds an FTextObject array: a wire object element is one level more.
            ObjectPtr object = std::make_shared<Wrapper<TArray<FTextObject>, -80>>(TArray<FTextObject>{});
            // Wraps from the inside out, so the last pass makes the outermost container from
            // cycle[0]. At depth 64 there are 63 passes around the innermost array; the first has
            // level 63 and, in the cycle of five, takes index 62 % 5 = 2, the -66 map.
            for (int level = depth - 1; level >= 1; --level)
            {
                object = c.cycle[static_cast<std::size_t>(level - 1) % c.cycle.size()](object);
            }
            Bytes bytes;
            capture.Clear();
            EXPECT_EQ(nolva::test::Encode(object.get(), bytes), depth <= 64);
            // A refused write logs its reason once, and a write within the limit does not log it
            // at all. The capture is cleared before each write so that earlier depths do not
            // count.
            EXPECT_EQ(capture.Count("nested deeper than 64"), depth <= 64 ? 0u : 1u);
            if (depth == 64)
            {
                EXPECT_NE(nolva::test::Decode(bytes).object, nullptr);
                // The writer will not produce 65 levels, so the message is made by putting one
                // more header in front of a valid one of 64. That tests the reader's limit
                // separately from the writer's.
                const Bytes deeper = FromHex(c.oneMoreLevel + " " + nolva::test::ToHex(bytes));
                const auto decoded = nolva::test::Decode(deeper);
                EXPECT_FALSE(decoded.ok);
                EXPECT_EQ(decoded.object, nullptr);
            }
        }
    }
    // The bomb of the same header repeated fails as cleanly as the message one level too deep.
    std::string bomb;
    // 500 headers of eight bytes each, closed by an empty array (90): about 4 KB that would take
    // the reader 500 calls deep if nothing stopped it.
    for (int i = 0; i < 500; ++i)
    {
        bomb += "d6 0f ff ff ff d2 91 91 ";
    }
    capture.Clear();
    const auto decoded = nolva::test::Decode(FromHex(bomb + "90"));
    EXPECT_FALSE(decoded.ok);
    EXPECT_EQ(decoded.object, nullptr);
    // One line for the whole message, not one for each of the levels being left. The clear above
    // the read drops the lines logged by the loop.
    EXPECT_EQ(capture.Count("nested deeper than 64"), 1u);
}

// Stands in for a string longer than 4 GiB, which msgpack-c refuses by throwing.
class OverflowingEncoder final : public nolva::net::io::msgpack::MessagePackEncoder
{
public:
    // Both overloads are overridden, so a string meets the exception whichever of the two a
    // wrapper writes it with.
    bool WriteString(const std::string&) override { return Raise(); }
    bool WriteString(const char*, std::uint32_t) override { return Raise(); }
    // Lets a test see that a string write was really reached and how many were tried.
    int raised = 0;

private:
    // Never returns; the bool result only lets both overrides return it directly. The count goes
    // up before the throw, so it survives the exception.
    bool Raise()
    {
        ++raised;
        throw msgpack::container_size_overflow("container size overflow");
    }
};

// An engine string too long for the wire, wherever it sits, is a failed write and nothing escapes; the
// writer's depth is unwound, so the next write reaches the full depth again.
TEST(ComparableWrapperObjectImplTest, AStringTooLongForTheWireIsAFailedWrite)
{
    BuildEngineValueClasses();
    const FString text(u"too long");
    TMap<FString, FString> names;
    // The same text is key and value. The key is written first, so a single raise for this map
    // shows that the value was not tried after the key had failed.
    names.Add(text, text);
    TMap<int, FString> numbered;
    numbered.Add(1, text);
    const ObjectPtr string = std::make_shared<Wrapper<FString, -33>>(text);
    struct Case
    {
        const char* name;
        ObjectPtr object;
    };
    // Places a string at each spot a wrapper can hold one: alone, as array or set element, as map
    // key or value, inside a text object, and three levels down. The length of the text does not
    // matter, because the encoder throws on any string.
    const Case cases[] = {
        {"-33", string},
        {"-47", std::make_shared<Wrapper<TArray<FString>, -47>>(TArray<FString>{text})},
        {"-77 key", std::make_shared<Wrapper<TMap<FString, FString>, -77>>(names)},
        {"-67 value", std::make_shared<Wrapper<TMap<int, FString>, -67>>(numbered)},
        {"-54", std::make_shared<Wrapper<TSet<FString>, -54>>(TSet<FString>{text})},
        {"-34", std::make_shared<FTextObject>(FText::FromString(text))},
        {"-80", std::make_shared<Wrapper<TArray<FTextObject>, -80>>(
                    TArray<FTextObject>{FTextObject(FText::FromString(text))})},
        {"-33 in a -46 in a -17",
         std::make_shared<ObjectVectorObject>(
             ObjectVector{std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>(TArray<ObjectPtr>{string})})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nolva::net::stream::MemoryStream stream(64);
        // A new encoder for each case, so that its count starts at zero.
        OverflowingEncoder encoder;
        encoder.SetStream(&stream);
        // Starts as true so that an exception getting out, which would skip the assignment, cannot
        // pass for the expected false.
        bool written = true;
        EXPECT_NO_THROW(written = nolva::net::serialization::Serialize(encoder, c.object->GetMetaClass(),
                                                                       c.object.get()));
        EXPECT_FALSE(written);
        // Exactly one: zero would mean the write failed before it came to the string, and more
        // would mean it went on after the failure.
        EXPECT_EQ(encoder.raised, 1);
    }
    // An empty array is level 1 and the loop adds 63 around it, which gives 64, the deepest object
    // that may be written.
    ObjectPtr deep = std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>();
    for (int level = 2; level <= 64; ++level)
    {
        deep = std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>(TArray<ObjectPtr>{deep});
    }
    Bytes bytes;
    // Leaves no slack: had any of the failed writes above left even one level counted, this one
    // would reach 65 and be refused.
    EXPECT_TRUE(nolva::test::Encode(deep.get(), bytes));
}

} // namespace
