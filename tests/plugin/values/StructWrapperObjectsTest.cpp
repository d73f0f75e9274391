/*
 * Pins the MessagePack bytes of the struct wrappers and of arrays holding them, in both
 * directions, and the names, ids and properties of their metaclasses. Valid samples go through
 * shared helpers that use two decoder paths and also try each shortened form of the bytes.
 * Malformed arrays must yield no object at all, while the array serializer, driven directly, shows
 * what a failed read leaves in its target. The hex constants and the Sample functions describe the
 * same values, so one cannot change without the other.
 */
#include "Values/StructWrapperObjects.h"
#include "Values/ComparableWrapperObjectImpl.h"

#include "net/object/WrapperObjectImpl.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/WireBytes.h"
#include "support/WirePaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace nolva::net::object;
using nolva::test::Bytes;
using nolva::test::FromHex;
using nolva::test::ToHex;
using ObjectPtr = std::shared_ptr<Object>;
namespace msgpack = nolva::net::io::msgpack;

using nolva::test::DecodeWith;
using nolva::test::ExpectBothPaths;
using nolva::test::ExpectEveryPrefixFailsBothPaths;
using nolva::test::InterfaceDecoder;

using TextArray = ComparableWrapperObjectImpl<TArray<FTextObject>, -80>;
using Transform3fArray = ComparableWrapperObjectImpl<TArray<FTransform3fObject>, -49>;
using TransformArray = ComparableWrapperObjectImpl<TArray<FTransformObject>, -84>;

// In MessagePack ca introduces a 32-bit float and cb a 64-bit one, both big-endian. W comes first,
// so the leading 3f 80 00 00 is W = 1, followed by three zeros.
const std::string kQuatIdentity = "ca 3f 80 00 00 ca 00 00 00 00 ca 00 00 00 00 ca 00 00 00 00";
// W 0.9, X 0.1, Y 0.2, Z 0.3, scale (1, 2, 3), translation (4, 5, 6).
const std::string kTransformDoubles =
    "cb 3f ec cc cc cc cc cc cd cb 3f b9 99 99 99 99 99 9a cb 3f c9 99 99 99 99 99 9a cb 3f d3 33 33 33 33 "
    "33 33 "
    "cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 cb 40 08 00 00 00 00 00 00 "
    "cb 40 10 00 00 00 00 00 00 cb 40 14 00 00 00 00 00 00 cb 40 18 00 00 00 00 00 00";
// W 0.5, X 0.25, Y -1, Z 2, scale (1, 1, 1), translation (7, 8, 9).
const std::string kTransformFloats =
    "ca 3f 00 00 00 ca 3e 80 00 00 ca bf 80 00 00 ca 40 00 00 00 ca 3f 80 00 00 "
    "ca 3f 80 00 00 ca 3f 80 00 00 ca 40 e0 00 00 ca 41 00 00 00 ca 41 10 00 00";

// The constructors take X, Y, Z, W and then translation before scale, whereas the wire has W first
// and scale before translation. As the components all differ, a swapped pair would change the
// bytes.
FTransform SampleTransform()
{
    return FTransform(FQuat(0.1, 0.2, 0.3, 0.9), FVector(4, 5, 6), FVector(1, 2, 3));
}

// These values are exact in binary floating point, so the hex above is their precise form and no
// rounding enters the comparison.
FTransform3fObject SampleTransform3f()
{
    FTransform3fObject object;
    object.m_rotW = 0.5f;
    object.m_rotX = 0.25f;
    object.m_rotY = -1;
    object.m_rotZ = 2;
    object.m_scale = FVector3f(1, 1, 1);
    object.m_translation = FVector3f(7, 8, 9);
    return object;
}

// Compares exactly, without tolerance, because encoding and decoding must keep each component
// unchanged. A negated quaternion counts as different even though it describes the same rotation.
bool SameTransform(const FTransform& a, const FTransform& b)
{
    const FQuat p = a.GetRotation();
    const FQuat q = b.GetRotation();
    return p.X == q.X && p.Y == q.Y && p.Z == q.Z && p.W == q.W && a.GetTranslation() == b.GetTranslation() &&
           a.GetScale3D() == b.GetScale3D();
}

bool SameTransform3f(const FTransform3fObject& a, const FTransform3fObject& b)
{
    return a.m_rotW == b.m_rotW && a.m_rotX == b.m_rotX && a.m_rotY == b.m_rotY && a.m_rotZ == b.m_rotZ &&
           a.m_scale == b.m_scale && a.m_translation == b.m_translation;
}

// One golden sample: how to build the object, its full encoding including the class header, and
// the check to run on an object read back.
struct Case
{
    const char* name;
    std::function<ObjectPtr()> make;
    std::string hex;
    // Gets the decoded object as its base type; the check narrows it with As and thereby also
    // tests its class.
    std::function<void(const Object&)> matches;
};

// Narrows a decoded object to the expected class. The reference points into the object passed in
// and must not outlive it.
template <class T>
const T& As(const Object& object)
{
    const auto* typed = dynamic_cast<const T*>(&object);
    if (typed == nullptr)
    {
        // Throws because the fatal assertions of gtest work only in functions returning void;
        // gtest reports the exception as a failure of the running test.
        throw std::runtime_error("read an object of another class");
    }
    return *typed;
}

TEST(StructWrapperObjectsTest, GoldenBytesBothWays)
{
    nolva::test::LogCapture capture;
    // Each sample opens with a six-byte header: d6, a type byte, then the class id as a big-endian
    // signed number, so ff ff ff dd is -35. Next comes the property count: 94 means four. The -39
    // row reuses the first 4 * 27 characters of the transform, since a double takes nine bytes and
    // each byte three characters with its space. The transforms announce 96, six properties,
    // although ten numbers follow, because each vector writes three bare values.
    const Case cases[] = {
        {"-35 identity",
         []
         {
             // Starts all zero, so setting W alone gives the identity rotation.
             auto q = std::make_shared<FQuat4fObject>();
             q->m_rotW = 1;
             return q;
         },
         "d6 0f ff ff ff dd 94 " + kQuatIdentity,
         [](const Object& o) { EXPECT_EQ(As<FQuat4fObject>(o).ToStruct(), FQuat4f(0, 0, 0, 1)); }},
        {"-39 (0.1, 0.2, 0.3, 0.9)", [] { return std::make_shared<FQuatObject>(FQuat(0.1, 0.2, 0.3, 0.9)); },
         "d6 0f ff ff ff d9 94 " + kTransformDoubles.substr(0, 4 * 27),
         [](const Object& o) { EXPECT_EQ(As<FQuatObject>(o).ToStruct(), FQuat(0.1, 0.2, 0.3, 0.9)); }},
        {"-34 Hi", [] { return std::make_shared<FTextObject>(FText::FromString(FString(u"Hi"))); },
         "d6 0f ff ff ff de 91 a2 48 69",
         [](const Object& o) { EXPECT_EQ(As<FTextObject>(o).ToStruct().ToString(), FString(u"Hi")); }},
        {"-34 empty", [] { return std::make_shared<FTextObject>(); }, "d6 0f ff ff ff de 91 a0",
         [](const Object& o) { EXPECT_TRUE(As<FTextObject>(o).ToStruct().IsEmpty()); }},
        {"-38 W first, scale before translation",
         [] { return std::make_shared<FTransformObject>(SampleTransform()); },
         "d6 0f ff ff ff da 96 " + kTransformDoubles,
         [](const Object& o)
         { EXPECT_TRUE(SameTransform(As<FTransformObject>(o).ToStruct(), SampleTransform())); }},
        {"-32", [] { return std::make_shared<FTransform3fObject>(SampleTransform3f()); },
         "d6 0f ff ff ff e0 96 " + kTransformFloats,
         [](const Object& o)
         { EXPECT_TRUE(SameTransform3f(As<FTransform3fObject>(o), SampleTransform3f())); }},
        {"-80 empty", [] { return std::make_shared<TextArray>(); }, "d6 0f ff ff ff b0 91 90",
         [](const Object& o) { EXPECT_EQ(As<TextArray>(o).m_value.Num(), 0); }},
        {"-80 {Hi}",
         [] {
             // Elements are held by value, yet each is written with its own header. The first 91
             // counts the wrapper's one property, the second the array's one element.
             return std::make_shared<TextArray>(
                 TArray<FTextObject>{FTextObject(FText::FromString(FString(u"Hi")))});
         },
         "d6 0f ff ff ff b0 91 91 d6 0f ff ff ff de 91 a2 48 69",
         [](const Object& o)
         {
             const auto& read = As<TextArray>(o).m_value;
             ASSERT_EQ(read.Num(), 1);
             EXPECT_EQ(read[0].m_text.ToString(), FString(u"Hi"));
         }},
        {"-80 {Hi, empty}",
         []
         {
             // The empty text still takes a full element: header, count 91 and the zero-length
             // string a0.
             return std::make_shared<TextArray>(
                 TArray<FTextObject>{FTextObject(FText::FromString(FString(u"Hi"))), FTextObject()});
         },
         "d6 0f ff ff ff b0 91 92 d6 0f ff ff ff de 91 a2 48 69 d6 0f ff ff ff de 91 a0",
         [](const Object& o)
         {
             const auto& read = As<TextArray>(o).m_value;
             // Stops the check here on a wrong count, before the elements are indexed.
             ASSERT_EQ(read.Num(), 2);
             EXPECT_EQ(read[0].m_text.ToString(), FString(u"Hi"));
             EXPECT_TRUE(read[1].m_text.IsEmpty());
         }},
        {"-49 of one",
         [] { return std::make_shared<Transform3fArray>(TArray<FTransform3fObject>{SampleTransform3f()}); },
         "d6 0f ff ff ff cf 91 91 d6 0f ff ff ff e0 96 " + kTransformFloats,
         [](const Object& o)
         {
             const auto& read = As<Transform3fArray>(o).m_value;
             ASSERT_EQ(read.Num(), 1);
             EXPECT_TRUE(SameTransform3f(read[0], SampleTransform3f()));
         }},
        {"-84 of two",
         []
         {
             // Two equal elements are written out in full twice; the second does not refer back to
             // the first.
             return std::make_shared<TransformArray>(TArray<FTransformObject>{
                 FTransformObject(SampleTransform()), FTransformObject(SampleTransform())});
         },
         "d6 0f ff ff ff ac 91 92 d6 0f ff ff ff da 96 " + kTransformDoubles + " d6 0f ff ff ff da 96 " +
             kTransformDoubles,
         [](const Object& o)
         {
             const auto& read = As<TransformArray>(o).m_value;
             ASSERT_EQ(read.Num(), 2);
             EXPECT_TRUE(SameTransform(read[0].ToStruct(), SampleTransform()));
             EXPECT_TRUE(SameTransform(read[1].ToStruct(), SampleTransform()));
         }},
        {"-17 holding a -38 and then a -34",
         []
         {
             // The vector holds pointers to the base class, so elements of different classes can
             // be mixed and the header in front of each one tells the reader what to create. Its
             // own header has type byte 10 where the others have 0f.
             return std::make_shared<ObjectVectorObject>(
                 ObjectVector{std::make_shared<FTransformObject>(SampleTransform()),
                              std::make_shared<FTextObject>(FText::FromString(FString(u"Hi")))});
         },
         "d6 10 ff ff ff ef 92 d6 0f ff ff ff da 96 " + kTransformDoubles + " d6 0f ff ff ff de 91 a2 48 69",
         [](const Object& o)
         {
             const auto& read = As<ObjectVectorObject>(o).m_value;
             ASSERT_EQ(read.size(), 2u);
             // As fails if the element was created as another class, so this checks the order of
             // the classes as well as the values.
             EXPECT_TRUE(SameTransform(As<FTransformObject>(*read[0]).ToStruct(), SampleTransform()));
             EXPECT_EQ(As<FTextObject>(*read[1]).m_text.ToString(), FString(u"Hi"));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectBothPaths(*c.make(), c.hex, c.matches);
        // Input cut off at any point must be rejected by both decoders and not read as a shorter
        // valid object.
        ExpectEveryPrefixFailsBothPaths(FromHex(c.hex));
    }
}

TEST(StructWrapperObjectsTest, NewInstancesAreAllZero)
{
    // Neither the identity rotation nor a unit scale: what the wire leaves unset stays zero.
    const std::unique_ptr<FQuatObject> quat(
        static_cast<FQuatObject*>(MetaClassT<FQuatObject>::GetInstance()->CreateInstance()));
    // The instance comes from the metaclass as an untyped pointer; it must be known to exist
    // before it is used below.
    ASSERT_NE(quat, nullptr);
    EXPECT_EQ(quat->ToStruct(), FQuat(0, 0, 0, 0));
    const std::unique_ptr<FTransformObject> transform(
        static_cast<FTransformObject*>(MetaClassT<FTransformObject>::GetInstance()->CreateInstance()));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->ToStruct().GetScale3D(), FVector(0, 0, 0));
    EXPECT_EQ(transform->ToStruct().GetTranslation(), FVector(0, 0, 0));
}

// Expected identity of one struct wrapper class. The property names are listed in the order in
// which the metaclass must hold them.
struct ClassCase
{
    const char* displayName;
    std::int32_t id;
    const MetaClass* (*metaClass)();
    const MetaClass* (*base)();
    std::vector<std::string> properties;
};

// W is the wrapper class, which supplies its own id through kClassId, and X the engine struct that
// names its abstract base.
template <class W, class X>
ClassCase ClassRow(const char* displayName, std::vector<std::string> properties)
{
    return ClassCase{
        displayName, W::kClassId, [] { return static_cast<const MetaClass*>(MetaClassT<W>::GetInstance()); },
        [] { return static_cast<const MetaClass*>(MetaClassT<StructWrapperObjectT<X>>::GetInstance()); },
        std::move(properties)};
}

TEST(StructWrapperObjectsTest, WireClassesByTheirIds)
{
    // The same order as in the golden bytes, with W ahead of X, Y and Z.
    const std::vector<std::string> quat = {"m_rotW", "m_rotX", "m_rotY", "m_rotZ"};
    const std::vector<std::string> transform = {"m_rotW", "m_rotX",  "m_rotY",
                                                "m_rotZ", "m_scale", "m_translation"};
    const ClassCase cases[] = {
        ClassRow<FQuat4fObject, FQuat4f>("FQuat4fObject", quat),
        ClassRow<FQuatObject, FQuat>("FQuatObject", quat),
        ClassRow<FTextObject, FText>("FTextObject", {"m_text"}),
        ClassRow<FTransform3fObject, FTransform3f>("FTransform3fObject", transform),
        ClassRow<FTransformObject, FTransform>("FTransformObject", transform),
    };
    for (const ClassCase& c : cases)
    {
        SCOPED_TRACE(c.displayName);
        const MetaClass* metaClass = c.metaClass();
        EXPECT_EQ(metaClass->GetClassId(), c.id);
        EXPECT_EQ(metaClass->GetName(), std::to_string(c.id));
        EXPECT_EQ(metaClass->GetDisplayName(), c.displayName);
        EXPECT_EQ(MetaClass::FindByClassId(c.id), metaClass);
        ASSERT_EQ(metaClass->GetBases().size(), 1u);
        EXPECT_EQ(metaClass->GetBases()[0].metaClass, c.base());
        EXPECT_EQ(metaClass->GetBases()[0].offset, 0);
        // Fatal, because the loop below indexes both lists with one counter.
        ASSERT_EQ(metaClass->GetProperties().size(), c.properties.size());
        for (std::size_t i = 0; i < c.properties.size(); ++i)
        {
            EXPECT_EQ(metaClass->GetProperties()[i]->GetName(), c.properties[i]);
            // The name lookup follows the sorted order, not the order of registration.
            EXPECT_EQ(metaClass->FindOwnProperty(c.properties[i]), metaClass->GetProperties()[i].get());
        }
    }
}

// Names and ids hashed outside the code under test.
TEST(StructWrapperObjectsTest, NamesAndIds)
{
    struct NameCase
    {
        std::string name;
        std::int32_t id;
        const MetaClass* (*metaClass)();
    };
    // Makes a getter from a type. The argument is a null pointer that only carries T and is never
    // dereferenced, and the unary plus turns the captureless inner lambda into the function
    // pointer that NameCase stores.
    const auto of = []<class T>(T*)
    { return +[] { return static_cast<const MetaClass*>(MetaClassT<T>::GetInstance()); }; };
    // An array's element appears by its class id, as in "TArray<-34>", while a struct wrapper
    // shows the engine struct's own name, as in "StructWrapperObjectT<FText>".
    const NameCase cases[] = {
        {"nolva::net::object::WrapperObjectT<TArray<-34>>", 17407149,
         of(static_cast<WrapperObjectT<TArray<FTextObject>>*>(nullptr))},
        {"nolva::net::object::WrapperObjectT<TArray<-32>>", 1793836906,
         of(static_cast<WrapperObjectT<TArray<FTransform3fObject>>*>(nullptr))},
        {"nolva::net::object::WrapperObjectT<TArray<-38>>", 9904043,
         of(static_cast<WrapperObjectT<TArray<FTransformObject>>*>(nullptr))},
        {"nolva::net::object::StructWrapperObjectT<FQuat4f>", 1165278602,
         of(static_cast<StructWrapperObjectT<FQuat4f>*>(nullptr))},
        {"nolva::net::object::StructWrapperObjectT<FQuat>", -1213897325,
         of(static_cast<StructWrapperObjectT<FQuat>*>(nullptr))},
        {"nolva::net::object::StructWrapperObjectT<FTransform3f>", -2012067529,
         of(static_cast<StructWrapperObjectT<FTransform3f>*>(nullptr))},
        {"nolva::net::object::StructWrapperObjectT<FTransform>", -952068115,
         of(static_cast<StructWrapperObjectT<FTransform>*>(nullptr))},
        {"nolva::net::object::StructWrapperObjectT<FText>", 957461239,
         of(static_cast<StructWrapperObjectT<FText>*>(nullptr))},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MetaClass* metaClass = c.metaClass();
        EXPECT_EQ(metaClass->GetName(), c.name);
        EXPECT_EQ(metaClass->GetClassId(), c.id);
        // The abstract classes are registered too, so their hashed ids can be found just like the
        // fixed ones.
        EXPECT_EQ(MetaClass::FindByClassId(c.id), metaClass);
    }
    // The struct wrappers are abstract; the clear flag does not reach the element of a wrapper's name.
    EXPECT_EQ(MetaClassT<StructWrapperObjectT<FText>>::GetInstance()->CreateInstance(), nullptr);
    EXPECT_EQ(GetTypeName<WrapperObjectT<TArray<FTextObject>>>(false),
              "nolva::net::object::WrapperObjectT<TArray<-34>>");
    EXPECT_EQ(GetTypeName<StructWrapperObjectT<FText>>(false),
              "nolva::net::object::StructWrapperObjectT<FText>");
}

// An element must come under exactly its own class's header; the count cannot ask for more than the bytes.
TEST(StructWrapperObjectsTest, HostileArrays)
{
    // The getters called next put -80, -84 and -38 in the registry before any bytes are read, so a
    // -38 header names a known class and is still refused inside a -80 array.
    nolva::test::LogCapture capture;
    (void)MetaClassT<TextArray>::GetInstance();
    (void)MetaClassT<TransformArray>::GetInstance();
    (void)MetaClassT<FTransformObject>::GetInstance();
    // Ids of two base classes of the expected element. Being an ancestor is not enough: the header
    // must name the element class itself.
    const std::string objectId = nolva::test::IdHexOf<Object>();
    const std::string structId = nolva::test::IdHexOf<StructWrapperObjectT<FText>>();
    struct Hostile
    {
        const char* name;
        std::string hex;
    };
    // In the count cases dd introduces a four-byte array length. 0x7fffffff is the largest signed
    // 32-bit number, while 0x80000000 and 0xffffffff turn negative if taken as signed, so a check
    // that only looks for large values would let them through. The "another count" row announces
    // two properties, 92, for a class that has one.
    const Hostile cases[] = {
        {"a -38 header in a -80 element",
         "d6 0f ff ff ff b0 91 91 d6 0f ff ff ff da 96 " + kTransformDoubles},
        {"a -34 header in a -84 element", "d6 0f ff ff ff ac 91 91 d6 0f ff ff ff de 91 a2 48 69"},
        {"a -32 header in a -84 element", "d6 0f ff ff ff ac 91 91 d6 0f ff ff ff e0 96 " + kTransformFloats},
        {"the Object header in a -80 element", "d6 0f ff ff ff b0 91 91 d6 0f " + objectId + " 90"},
        {"the struct wrapper header in a -80 element", "d6 0f ff ff ff b0 91 91 d6 0f " + structId + " 90"},
        {"a -80 element without a header", "d6 0f ff ff ff b0 91 91 a2 48 69"},
        {"a -80 element that is nil", "d6 0f ff ff ff b0 91 91 c0"},
        {"a -80 element of another count", "d6 0f ff ff ff b0 91 91 d6 0f ff ff ff de 92 a2 48 69 a0"},
        {"count 0x7fffffff", "d6 0f ff ff ff b0 91 dd 7f ff ff ff d6 0f ff ff ff de 91 a2 48 69"},
        {"count 0x80000000", "d6 0f ff ff ff b0 91 dd 80 00 00 00 d6 0f ff ff ff de 91 a2 48 69"},
        {"count 0xffffffff", "d6 0f ff ff ff ac 91 dd ff ff ff ff"},
        {"three elements announced, bytes for two",
         "d6 0f ff ff ff b0 91 93 d6 0f ff ff ff de 91 a0 d6 0f ff ff ff de 91 a0"},
    };
    for (const Hostile& h : cases)
    {
        SCOPED_TRACE(h.name);
        // The same bytes go through both decoder types, because the two paths must agree on what
        // they refuse.
        for (const auto& read : {DecodeWith<msgpack::MessagePackDecoder>(FromHex(h.hex)),
                                 DecodeWith<InterfaceDecoder>(FromHex(h.hex))})
        {
            EXPECT_FALSE(read.ok);
            // A failed read must hand back nothing, not a partly filled array.
            EXPECT_EQ(read.object, nullptr);
        }
    }
}

// The count is checked before room is made: an announced count far beyond the bytes reserves nothing.
TEST(StructWrapperObjectsTest, HugeCountReservesNothing)
{
    // Driven directly, without the wrapper and its header, so that the target array stays in reach
    // and its capacity can be inspected after the failure.
    nolva::net::serialization::serializer::DynamicSerializerImpl<TArray<FTextObject>> serializer;
    // The last input is the narrow case: 92 announces two elements but eight bytes remain, exactly
    // enough for one empty text. Even that first element is not stored.
    for (const char* hex : {"dd 7f ff ff ff a0", "dd 80 00 00 00 a0", "92 d6 0f ff ff ff de 91 a0"})
    {
        SCOPED_TRACE(hex);
        const Bytes bytes = FromHex(hex);
        nolva::net::stream::MemoryStream stream(bytes.size() + 1);
        stream.Append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        msgpack::MessagePackDecoder decoder;
        // The decoder reads from this stream during Deserialize, so the stream has to outlive it.
        decoder.SetStream(&stream);
        TArray<FTextObject> target;
        void* value = &target;
        EXPECT_FALSE(serializer.Deserialize(decoder, nullptr, value));
        // The read works in place and must not point the caller's value at another array.
        EXPECT_EQ(value, &target);
        // Max is the capacity, not the element count, so zero shows that nothing was reserved,
        // even for a moment before the failure.
        EXPECT_EQ(target.Max(), 0);
    }
}

// What was whole before a failing element stays; the failing element is not appended.
TEST(StructWrapperObjectsTest, PartialReadKeepsWholeElements)
{
    nolva::test::LogCapture capture;
    // Two elements with enough bytes for both, so the count is accepted: a valid -34 and then a
    // -38, which fails on its class.
    const Bytes bytes = FromHex("92 d6 0f ff ff ff de 91 a2 48 69 d6 0f ff ff ff da 96 " + kTransformDoubles);
    nolva::net::stream::MemoryStream stream(bytes.size() + 1);
    stream.Append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    // Starts with one element to show that reading appends and does not clear what was there.
    TArray<FTextObject> target{FTextObject(FText::FromString(FString(u"before")))};
    void* value = &target;
    nolva::net::serialization::serializer::DynamicSerializerImpl<TArray<FTextObject>> serializer;
    EXPECT_FALSE(serializer.Deserialize(decoder, nullptr, value));
    // One element from before plus one that was read whole; the failing one leaves no empty slot
    // behind.
    ASSERT_EQ(target.Num(), 2);
    EXPECT_EQ(target[0].m_text.ToString(), FString(u"before"));
    EXPECT_EQ(target[1].m_text.ToString(), FString(u"Hi"));
}

} // namespace
