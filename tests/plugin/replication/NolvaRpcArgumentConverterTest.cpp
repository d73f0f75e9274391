// The converters of each engine parameter type: which kit classes each accepts, what it writes, which
// types have none and which reject every call.
#include "Replication/NolvaRpcArgumentConverter.h"

#include "ConverterTestTypes.h"
#include "NolvaUtf8.h"
#include "UObject/UObjectGlobals.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/NolvaNetworkId.h"
#include "Values/StructWrapperObjects.h"
#include "client/ingame/rpc/RpcContext.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "nolva/platform/engine/Reflection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace
{

using namespace nolva::net::object;
// Short name for a wrapper of an engine value under a given class id. The id takes part in
// matching: the acceptance test sorts its objects by GetClassId, so X and Id have to be kept as a
// pair when a row is added.
template <class X, int Id>
using W = ComparableWrapperObjectImpl<X, Id>;
using FConverterPtr = std::shared_ptr<FNolvaRpcArgumentConverter>;

// Sets just the sender's two keys. The converter takes both the member id and the room id from the
// sender, so a context without one has nothing to convert.
std::shared_ptr<nolva::client::ingame::rpc::RpcContext> ContextFrom(long long PrimaryKey, long long RoomId)
{
    auto Context = std::make_shared<nolva::client::ingame::rpc::RpcContext>();
    Context->m_sender = std::make_shared<nolva::client::match::room::model::MatchRoomMember>();
    Context->m_sender->m_primaryKey = PrimaryKey;
    Context->m_sender->m_roomId = RoomId;
    return Context;
}

// Adds nothing to its base. It exists to have a different dynamic type, which a converter
// comparing exact types would turn down.
class DerivedRpcContext final : public nolva::client::ingame::rpc::RpcContext
{
};

// Converters write through raw addresses into one target object. Find gives the property that
// selects the converter and Destination gives that property's storage inside Target, so both must
// be called with the same name for the written type to fit the memory.
class NolvaRpcArgumentConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Target = NewObject<USyncConverterTarget>();
        // The fixture is not a UObject, so the garbage collector does not see its Target pointer.
        // Rooting keeps the object alive until TearDown.
        Target->AddToRoot();
    }
    void TearDown() override
    {
        // The order matters: an object has to leave the root set before it may be marked as
        // garbage, and the collection then frees it, so no target is carried over into the next
        // test.
        Target->RemoveFromRoot();
        Target->MarkAsGarbage();
        CollectGarbage();
    }
    // Name has to be a member of USyncConverterTarget. A miss is recorded as a failure but does
    // not end the test, and the caller still receives the null.
    static FProperty* Find(const char16_t* Name)
    {
        FProperty* Property = USyncConverterTarget::StaticClass()->FindPropertyByName(FName(Name));
        EXPECT_NE(Property, nullptr);
        return Property;
    }
    // The address is untyped because the converter, chosen from the same property, decides what
    // type is written there.
    void* Destination(const char16_t* Name) const { return Find(Name)->ContainerPtrToValuePtr<void>(Target); }

    USyncConverterTarget* Target = nullptr;
};

// One row of the acceptance table. Good serves twice: it must convert for its own row, and it is
// offered to the other rows as an object to reject unless they accept its class.
struct AcceptCase
{
    const char16_t* Member;
    ObjectPtr Good;
    // Runs after Good has been converted and reads the result from the target.
    std::function<void(const USyncConverterTarget&)> Check;
    // Besides the good object's class.
    std::set<std::int32_t> AlsoAccepted = {};
};

// Filled field by field in its wire form. Of the rotation just w is set, and the row that uses it
// compares translation and scale but not rotation.
FTransform3fObject Transform3f()
{
    FTransform3fObject Wire;
    Wire.m_rotW = 1;
    Wire.m_translation = FVector3f(1, 2, 3);
    Wire.m_scale = FVector3f(2, 2, 2);
    return Wire;
}

// A new row also widens the rejection checks of the existing ones, since its object is offered to
// them too. If two types share a wire class, AlsoAccepted must say so.
std::vector<AcceptCase> AcceptCases()
{
    // The rotation has unit length, 0.36 + 0.64 = 1, as a transform expects.
    const FTransform Transform(FQuat(0, 0, 0.6, 0.8), FVector(4, 5, 6), FVector(1, 1, 2));
    // The elements are wrapper objects, not plain FText, so the converter has to unwrap them one
    // by one. Two different texts show that their order is kept.
    auto Texts = std::make_shared<W<TArray<FTextObject>, -80>>();
    Texts->m_value.Add(FTextObject(FText::FromString(FString(u"one"))));
    Texts->m_value.Add(FTextObject(FText::FromString(FString(u"two"))));
    auto Transforms = std::make_shared<W<TArray<FTransformObject>, -84>>();
    Transforms->m_value.Add(FTransformObject(Transform));
    // Deliberately not a unit quaternion: 0.25 + 0.25 = 0.5. The exact comparison in its row would
    // fail if the converter normalised the value.
    auto Quat4f = std::make_shared<FQuat4fObject>();
    Quat4f->m_rotX = 0.5f;
    Quat4f->m_rotW = 0.5f;
    // Byte turns the signed -1 into 255, the same eight bits read as unsigned. Byte and LegacyByte
    // list a second class id, which keeps objects of that class out of the ones they must reject.
    // D is fed a float, so it is compared with 0.1f widened to double, which differs from the
    // double 0.1.
    return {
        {u"B", std::make_shared<BoolObject>(true), [](auto& T) { EXPECT_TRUE(T.B); }},
        {u"Byte", std::make_shared<Int8Number>(-1), [](auto& T) { EXPECT_EQ(T.Byte, 255); }, {-2}},
        {u"LegacyByte",
         std::make_shared<UInt8Number>(1),
         [](auto& T) { EXPECT_EQ(T.LegacyByte, Legacy_B); },
         {-1}},
        {u"I", std::make_shared<Int32Number>(-9), [](auto& T) { EXPECT_EQ(T.I, -9); }},
        {u"F", std::make_shared<FloatNumber>(1.5f), [](auto& T) { EXPECT_EQ(T.F, 1.5f); }},
        {u"D", std::make_shared<FloatNumber>(0.1f),
         [](auto& T) { EXPECT_EQ(T.D, static_cast<double>(0.1f)); }},
        {u"S", std::make_shared<W<FString, -33>>(FString(u"h\u00e9")),
         [](auto& T) { EXPECT_EQ(T.S, FString(u"h\u00e9")); }},
        {u"T", std::make_shared<FTextObject>(FText::FromString(FString(u"Hi"))),
         [](auto& T) { EXPECT_EQ(T.T.ToString(), FString(u"Hi")); }},
        {u"V", std::make_shared<W<FVector, -36>>(FVector(1, 2, 3)),
         [](auto& T) { EXPECT_EQ(T.V, FVector(1, 2, 3)); }},
        {u"V3f", std::make_shared<W<FVector3f, -30>>(FVector3f(1, 2, 3)),
         [](auto& T) { EXPECT_EQ(T.V3f, FVector3f(1, 2, 3)); }},
        {u"R", std::make_shared<W<FRotator, -37>>(FRotator(10, 20, 30)),
         [](auto& T) { EXPECT_EQ(T.R, FRotator(10, 20, 30)); }},
        {u"R3f", std::make_shared<W<FRotator3f, -31>>(FRotator3f(10, 20, 30)),
         [](auto& T) { EXPECT_EQ(T.R3f, FRotator3f(10, 20, 30)); }},
        {u"X", std::make_shared<FTransformObject>(Transform),
         [Transform](auto& T) { EXPECT_TRUE(T.X.Equals(Transform)); }},
        {u"X3f", std::make_shared<FTransform3fObject>(Transform3f()),
         [](auto& T)
         {
             EXPECT_EQ(T.X3f.GetTranslation(), FVector3f(1, 2, 3));
             EXPECT_EQ(T.X3f.GetScale3D(), FVector3f(2, 2, 2));
         }},
        {u"Q", std::make_shared<FQuatObject>(FQuat(0, 0.6, 0, 0.8)),
         [](auto& T) { EXPECT_EQ(T.Q, FQuat(0, 0.6, 0, 0.8)); }},
        {u"Q4f", Quat4f, [](auto& T) { EXPECT_EQ(T.Q4f, FQuat4f(0.5f, 0, 0, 0.5f)); }},
        {u"Context", ContextFrom((1ll << 32) + 1, (1ll << 32) + 7),
         [](auto& T)
         {
             // The 64-bit keys are narrowed to their low 32 bits: 4294967297 is 2^32 + 1 and
             // arrives as 1, and the room id 2^32 + 7 arrives as 7.
             EXPECT_EQ(T.Context.SenderMemberId, 1);
             EXPECT_EQ(T.Context.RoomId, 7);
         }},
        {u"BoolArray", std::make_shared<W<TArray<bool>, -40>>(TArray<bool>{true, false}),
         [](auto& T) {
             // The extra parentheses are needed because the preprocessor would otherwise split the
             // macro argument at the comma inside the braces.
             EXPECT_EQ(T.BoolArray, (TArray<bool>{true, false}));
         }},
        {u"ByteArray", std::make_shared<W<TArray<uint8>, -41>>(TArray<uint8>{1, 255}),
         [](auto& T) {
             EXPECT_EQ(T.ByteArray, (TArray<uint8>{1, 255}));
         }},
        {u"IntArray", std::make_shared<W<TArray<int>, -42>>(TArray<int>{3, 1, 2}),
         [](auto& T) {
             // The input is unsorted, so a converter that reordered the elements would fail here.
             EXPECT_EQ(T.IntArray, (TArray<int32>{3, 1, 2}));
         }},
        {u"FloatArray", std::make_shared<W<TArray<float>, -43>>(TArray<float>{0.5f}),
         [](auto& T) { EXPECT_EQ(T.FloatArray, (TArray<float>{0.5f})); }},
        {u"StringArray", std::make_shared<W<TArray<FString>, -47>>(TArray<FString>{FString(u"a")}),
         [](auto& T) { EXPECT_EQ(T.StringArray, (TArray<FString>{FString(u"a")})); }},
        {u"TextArray", Texts,
         [](auto& T)
         {
             // Guards the indexing below. A failed ASSERT leaves just this lambda, and the table
             // loop goes on with the next row.
             ASSERT_EQ(T.TextArray.Num(), 2);
             EXPECT_EQ(T.TextArray[0].ToString(), FString(u"one"));
             EXPECT_EQ(T.TextArray[1].ToString(), FString(u"two"));
         }},
        {u"VectorArray", std::make_shared<W<TArray<FVector>, -81>>(TArray<FVector>{FVector(1, 0, 0)}),
         [](auto& T) { EXPECT_EQ(T.VectorArray, (TArray<FVector>{FVector(1, 0, 0)})); }},
        {u"Quat4fArray", std::make_shared<W<TArray<FQuat4f>, -48>>(TArray<FQuat4f>{FQuat4f(0, 0, 0, 1)}),
         [](auto& T) { EXPECT_EQ(T.Quat4fArray, (TArray<FQuat4f>{FQuat4f(0, 0, 0, 1)})); }},
        {u"TransformArray", Transforms,
         [Transform](auto& T)
         {
             ASSERT_EQ(T.TransformArray.Num(), 1);
             EXPECT_TRUE(T.TransformArray[0].Equals(Transform));
         }},
        {u"IntSet", std::make_shared<W<TSet<int>, -51>>(TSet<int>{4, 5}),
         [](auto& T)
         {
             // A set promises no order, so size and membership are checked instead of a sequence.
             EXPECT_EQ(T.IntSet.Num(), 2);
             EXPECT_TRUE(T.IntSet.Contains(5));
         }},
        {u"Vector3fSet", std::make_shared<W<TSet<FVector3f>, -53>>(TSet<FVector3f>{FVector3f(1, 1, 1)}),
         [](auto& T) { EXPECT_TRUE(T.Vector3fSet.Contains(FVector3f(1, 1, 1))); }},
        {u"IntBoolMap", std::make_shared<W<TMap<int, bool>, -60>>(TMap<int, bool>{{1, true}}),
         [](auto& T)
         {
             // Find returns null for an absent key, so this has to come before the dereference.
             ASSERT_NE(T.IntBoolMap.Find(1), nullptr);
             EXPECT_TRUE(*T.IntBoolMap.Find(1));
         }},
        {u"StringRotatorMap",
         std::make_shared<W<TMap<FString, FRotator>, -79>>(
             TMap<FString, FRotator>{{FString(u"k"), FRotator(1, 2, 3)}}),
         [](auto& T)
         {
             ASSERT_NE(T.StringRotatorMap.Find(FString(u"k")), nullptr);
             EXPECT_EQ(*T.StringRotatorMap.Find(FString(u"k")), FRotator(1, 2, 3));
         }},
    };
}

// Pairs every row with the objects of the other rows and with a list of strangers. Rejections are
// tried first and the good object last, so the value that Check sees comes from the good object.
TEST_F(NolvaRpcArgumentConverterTest, EachTypeAcceptsItsClassAndRejectsTheOthers)
{
    const auto Cases = AcceptCases();
    // Objects no parameter selects, besides every other row's object.
    const std::vector<ObjectPtr> Strangers = {
        nullptr,
        std::make_shared<Int64Number>(5),
        std::make_shared<DoubleNumber>(5),
        std::make_shared<Int16Number>(5),
        std::make_shared<StringObject>("x"),
        std::make_shared<CharObject>('a'),
        std::make_shared<ObjectVectorObject>(),
        std::make_shared<W<TArray<ObjectPtr>, -46>>(),
        std::make_shared<W<TMap<int, ObjectPtr>, -66>>(),
        std::make_shared<W<FNolvaNetworkId, -90>>(),
        std::make_shared<nolva::client::ingame::rpc::RpcContext>(),
    };
    for (const AcceptCase& Row : Cases)
    {
        SCOPED_TRACE(ToUtf8(FString(Row.Member)));
        const auto Converter = FNolvaRpcArgumentConverter::CreateForParameter(Find(Row.Member));
        ASSERT_NE(Converter, nullptr);
        std::set<std::int32_t> Accepted = Row.AlsoAccepted;
        Accepted.insert(Row.Good->GetMetaClass()->GetClassId());
        // Strangers go in without the class filter below. That matters for the Context row: the
        // bare RpcContext among them has an accepted class and must still be refused, because it
        // has no sender.
        std::vector<ObjectPtr> Others = Strangers;
        for (const AcceptCase& Other : Cases)
        {
            // Compares classes, not rows, so the row's own object and those of rows sharing its
            // class are left out.
            if (Accepted.count(Other.Good->GetMetaClass()->GetClassId()) == 0)
            {
                Others.push_back(Other.Good);
            }
        }
        for (const ObjectPtr& Other : Others)
        {
            // Null is one of the strangers and has no class to ask, so it is traced as 0.
            SCOPED_TRACE(Other != nullptr ? Other->GetMetaClass()->GetClassId() : 0);
            EXPECT_FALSE(Converter->Convert(Other, Destination(Row.Member)));
        }
        EXPECT_TRUE(Converter->Convert(Row.Good, Destination(Row.Member)));
        Row.Check(*Target);
    }
}

// The members get known values first, so that a converter which wrote before refusing would be
// noticed.
TEST_F(NolvaRpcArgumentConverterTest, RejectedValueWritesNothing)
{
    Target->I = 4;
    Target->S = FString(u"kept");
    Target->IntArray = {1};
    // 9 would fit an int32 without loss. The refusal depends on the wire class, not on the value,
    // and the narrower UInt8Number below is not widened either.
    EXPECT_FALSE(FNolvaRpcArgumentConverter::CreateForParameter(Find(u"I"))
                     ->Convert(std::make_shared<Int64Number>(9), Destination(u"I")));
    EXPECT_FALSE(FNolvaRpcArgumentConverter::CreateForParameter(Find(u"I"))
                     ->Convert(std::make_shared<UInt8Number>(9), Destination(u"I")));
    EXPECT_FALSE(FNolvaRpcArgumentConverter::CreateForParameter(Find(u"S"))
                     ->Convert(std::make_shared<StringObject>("x"), Destination(u"S")));
    // A container is refused for its element type too: a float array does not become an int array,
    // even though 2 is a whole number.
    EXPECT_FALSE(
        FNolvaRpcArgumentConverter::CreateForParameter(Find(u"IntArray"))
            ->Convert(std::make_shared<W<TArray<float>, -43>>(TArray<float>{2}), Destination(u"IntArray")));
    EXPECT_EQ(Target->I, 4);
    EXPECT_EQ(Target->S, FString(u"kept"));
    EXPECT_EQ(Target->IntArray, (TArray<int32>{1}));
}

// Separates two outcomes: unsupported types get no converter at all, while the double containers
// and the quaternion set get one that refuses what it is offered.
TEST_F(NolvaRpcArgumentConverterTest, TypesWithoutConversionGetNoneAndDoublesAndQuatSetsAreRejected)
{
    for (const char16_t* Member :
         {u"I8", u"I16", u"U16", u"U32", u"I64", u"U64", u"N", u"Mode", u"Ref", u"Weak", u"Stats",
          u"Int64Array", u"NameArray", u"BoolSet", u"NameIntMap", u"Int64IntMap", u"IntNameMap"})
    {
        SCOPED_TRACE(ToUtf8(FString(Member)));
        EXPECT_EQ(FNolvaRpcArgumentConverter::CreateForParameter(Find(Member)), nullptr);
    }
    EXPECT_EQ(FNolvaRpcArgumentConverter::CreateForProperty(nullptr), nullptr);
    // A usable first property is not enough; without the second there is no converter.
    EXPECT_EQ(FNolvaRpcArgumentConverter::CreateForMap(Find(u"I"), nullptr), nullptr);

    // Near misses for the members below: float containers, plus single numbers. A lone double
    // parameter takes a FloatNumber, but that widening does not extend to containers.
    const std::vector<ObjectPtr> Offered = {
        std::make_shared<W<TArray<float>, -43>>(TArray<float>{1}), std::make_shared<W<TSet<float>, -52>>(),
        std::make_shared<W<TMap<int, float>, -63>>(), std::make_shared<DoubleNumber>(1),
        std::make_shared<FloatNumber>(1)};
    for (const char16_t* Member : {u"DoubleArray", u"DoubleSet", u"QuatSet", u"IntDoubleMap"})
    {
        SCOPED_TRACE(ToUtf8(FString(Member)));
        const auto Converter = FNolvaRpcArgumentConverter::CreateForParameter(Find(Member));
        ASSERT_NE(Converter, nullptr);
        for (const ObjectPtr& Value : Offered)
        {
            EXPECT_FALSE(Converter->Convert(Value, Destination(Member)));
        }
    }
}

TEST_F(NolvaRpcArgumentConverterTest, ContextNeedsASenderAndTakesDerivedContexts)
{
    const auto Converter = FNolvaRpcArgumentConverter::CreateForParameter(Find(u"Context"));
    // A value other than the ones used later, so that a write by the refused context would show.
    Target->Context.SenderMemberId = 3;
    EXPECT_FALSE(Converter->Convert(std::make_shared<nolva::client::ingame::rpc::RpcContext>(),
                                    Destination(u"Context")));
    EXPECT_EQ(Target->Context.SenderMemberId, 3);

    auto Derived = std::make_shared<DerivedRpcContext>();
    // The temporary context is gone after this statement, but the shared pointer keeps its sender
    // alive.
    Derived->m_sender = ContextFrom(12, 34)->m_sender;
    EXPECT_TRUE(Converter->Convert(Derived, Destination(u"Context")));
    EXPECT_EQ(Target->Context.SenderMemberId, 12);
    EXPECT_EQ(Target->Context.RoomId, 34);
}

TEST_F(NolvaRpcArgumentConverterTest, NetworkIdArrivesWhole)
{
    // The id has no reflection of its own: a parameter of its type is made directly.
    std::unique_ptr<FProperty> Parameter(
        nolva::platform::engine::NewTypedProperty<FStructProperty, FNolvaNetworkId>(FFieldVariant(),
                                                                                    FName(u"Id"), CPF_Parm));
    // Declared after Parameter and therefore destroyed before it, so the property outlives the
    // converter made from it.
    const auto Converter = FNolvaRpcArgumentConverter::CreateForProperty(Parameter.get());
    ASSERT_NE(Converter, nullptr);
    FNolvaNetworkId Id;
    // The bare number is refused even though it equals the id; the wrapped id class is required.
    // The destination is a local variable, as this property belongs to no target object.
    EXPECT_FALSE(Converter->Convert(std::make_shared<Int64Number>(77), &Id));
    EXPECT_TRUE(Converter->Convert(std::make_shared<W<FNolvaNetworkId, -90>>(FNolvaNetworkId(77)), &Id));
    // Both forms of the id must arrive: the number 77 and its text "77".
    EXPECT_EQ(Id.NumericId, 77);
    EXPECT_EQ(Id.StringId, FString(u"77"));
}

TEST_F(NolvaRpcArgumentConverterTest, EmptyTextArrayGivesAnEmptyArray)
{
    // The old element makes the test meaningful: converting an empty array has to clear the
    // destination, not merely add nothing to it.
    Target->TextArray = {FText::FromString(FString(u"old"))};
    EXPECT_TRUE(FNolvaRpcArgumentConverter::CreateForParameter(Find(u"TextArray"))
                    ->Convert(std::make_shared<W<TArray<FTextObject>, -80>>(), Destination(u"TextArray")));
    EXPECT_EQ(Target->TextArray.Num(), 0);
}

} // namespace
