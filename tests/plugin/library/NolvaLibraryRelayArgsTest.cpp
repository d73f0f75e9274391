// The relay-argument conversions and the property-map entries: each conversion's class id and content, as
// the object is made and as a member decodes it from the object stream; the Set and TryGet rules; and both
// working without a facade, before initialisation and after a stop.
#include "NolvaBlueprintFunctionLibrary.h"

#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/EngineValueClasses.h"
#include "Values/StructWrapperObjects.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "plugin/support/PluginTestWorld.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace nolva::net::object;
using L = UNolvaBlueprintFunctionLibrary;
// Short form for the wrapper class of a value type and its class id. The id is part of the type,
// so a row with a wrong id also fails the dynamic_cast in its content check.
template <class X, int Id>
using W = ComparableWrapperObjectImpl<X, Id>;

// A text outside ASCII: a u with diaeresis, a sharp s and a character beyond the basic plane.
const FString Umlauts(u"Gr\u00fc\u00dfe \U0001F600");

// Equality as a member reading the value needs it: strings case-sensitive, containers in their order.
bool Same(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
// Compares the displayed strings, case-sensitively through the overload above; nothing else a text
// may carry is looked at.
bool Same(const FText& A, const FText& B) { return Same(A.ToString(), B.ToString()); }
bool Same(const FNolvaNetworkId& A, const FNolvaNetworkId& B)
{
    return A.NumericId == B.NumericId && Same(A.StringId, B.StringId);
}
// Fallback for types without an overload of their own, such as numbers, vectors and rotators. The
// FString, FText and FNolvaNetworkId overloads must stay above the container templates: declared
// later, they would not be found from there, and elements would fall back to ==, which ignores
// case for FString. Under == the -0.0 in V2 also equals 0.0.
template <class T>
bool Same(const T& A, const T& B)
{
    return A == B;
}
// Lengths are compared first, so the loop can index both arrays with one counter. Elements go
// through Same again, which gives strings in an array the case-sensitive comparison.
template <class T>
bool Same(const TArray<T>& A, const TArray<T>& B)
{
    if (A.Num() != B.Num())
        return false;
    for (int32 I = 0; I < A.Num(); ++I)
        if (!Same(A[I], B[I]))
            return false;
    return true;
}
// Array() lists the elements in iteration order, so two sets with the same elements in another
// order count as different: {9, 200, 1} must not come back as {1, 9, 200}.
template <class T>
bool Same(const TSet<T>& A, const TSet<T>& B)
{
    return Same(A.Array(), B.Array());
}
// Walks both maps in step instead of looking keys up, so the order of the pairs counts too.
template <class K, class V>
bool Same(const TMap<K, V>& A, const TMap<K, V>& B)
{
    if (A.Num() != B.Num())
        return false;
    // Advances once per pair of A; the equal counts checked above keep it from running past the
    // end of B.
    auto Other = B.begin();
    for (const auto& Pair : A)
    {
        if (!Same(Pair.Key, Other->Key) || !Same(Pair.Value, Other->Value))
            return false;
        ++Other;
    }
    return true;
}
// Compares the wire form, which holds the rotation as four separate numbers, with the engine's
// transform. The comparison is exact, without a tolerance, so a loss of precision on the way
// shows.
bool Same(const FTransformObject& A, const FTransform& B)
{
    const FQuat R = B.GetRotation();
    return A.m_rotX == R.X && A.m_rotY == R.Y && A.m_rotZ == R.Z && A.m_rotW == R.W &&
           A.m_translation == B.GetTranslation() && A.m_scale == B.GetScale3D();
}

// One row of the conversion table. The conversion is stored as a function and not as its result,
// so it runs inside the test loop under the row's name.
struct Case
{
    std::string name;
    std::function<FNolvaRelayArg()> make;
    int32 classId;
    // The content, on the object made and on the object a member decodes.
    std::function<bool(const Object&)> holds;
};

// A row whose object is of class C and holds Expected in m_value.
template <class C, class T>
Case Row(std::string Name, FNolvaRelayArg (*Convert)(T), T Value)
{
    // T is deduced from both the conversion's parameter and the value, so the two types must agree
    // exactly: a bare 200 would be an int against uint8 and would not compile. Both lambdas
    // capture by copy because they outlive this call.
    return Case{std::move(Name), [Convert, Value] { return Convert(Value); }, C::kClassId,
                [Value](const Object& Made)
                {
                    // The checked cast turns an object of another class into a plain false, so the
                    // value is never read through the wrong type.
                    const auto* Typed = dynamic_cast<const C*>(&Made);
                    return Typed != nullptr && Same(Typed->m_value, Value);
                }};
}

// Keys count down from 30 in the order given: {true, false} becomes 30 to true and 29 to false.
// They are deliberately not ascending, so a map that came back sorted by key would fail the
// ordered comparison.
template <class T>
TMap<int32, T> IntKeys(std::initializer_list<T> Values)
{
    TMap<int32, T> Map;
    int32 Key = 30;
    for (const T& Value : Values)
        Map.Add(Key--, Value);
    return Map;
}
// Takes at most three values, one for each entry of Keys; a fourth would read past the array. The
// keys are in no sorted order and one lies outside ASCII, so both the order and the encoding of
// keys are put to the test.
template <class T>
TMap<FString, T> StringKeys(std::initializer_list<T> Values)
{
    TMap<FString, T> Map;
    const FString Keys[] = {FString(u"zeta"), Umlauts, FString(u"")};
    int32 I = 0;
    for (const T& Value : Values)
        Map.Add(Keys[I++], Value);
    return Map;
}

class NolvaLibraryRelayArgsTest : public ::testing::Test
{
protected:
    // The value classes have to be built before objects are made or decoded. The world test
    // further down calls the same function twice within one test, so it must bear repetition.
    void SetUp() override { BuildEngineValueClasses(); }
};

// A row goes through two stages: the object as the conversion makes it, then the object decoded
// from its encoded bytes. The same class id and the same content predicate apply to both, so a
// value that is right locally but lost on the wire fails in the second stage.
TEST_F(NolvaLibraryRelayArgsTest, EveryConversionMakesItsClassAndAMemberReadsItBack)
{
    // 1e300 is far beyond the range of a float, so a component narrowed to single precision
    // anywhere on the way would be noticed.
    const FVector V1(1.5, -2.25, 1e300);
    const FVector V2(0, -0.0, 7);
    const FRotator R1(10, -90.5, 179.75);
    const FRotator R2(0.1, 0.2, 0.3);
    // A unit quaternion: 0.01 + 0.04 + 0.09 + 0.86 = 1. None of the components can be held exactly
    // by a float, so narrowing would show here as well.
    const FQuat Q(0.1, 0.2, 0.3, 0.9273618495495704);
    // A quarter turn about Z, as sine and cosine of 45 degrees. Translation and scale use six
    // different numbers, so swapped components cannot cancel out.
    const FTransform T1(FQuat(0, 0, 0.7071067811865476, 0.7071067811865476), FVector(1, 2, 3),
                        FVector(4, 5, 6));
    const FText Hello = FText::FromString(FString(u"Hello"));
    const FText Local = FText::FromString(Umlauts);

    // Rows built with Row hold their value unchanged in m_value. The rows written out as Case are
    // those whose object stores the value in another form: quaternion, text and transform, and the
    // arrays of the latter two.
    const Case Cases[] = {
        Row<W<TArray<bool>, -40>>("bool array", &L::Conv_BoolArrayToNolvaRelayArg,
                                  TArray<bool>{true, false, true}),
        Row<BoolObject>("bool", &L::Conv_BoolToNolvaRelayArg, true),
        Row<W<TArray<uint8>, -41>>("byte array", &L::Conv_ByteArrayToNolvaRelayArg,
                                   TArray<uint8>{0, 200, 255}),
        Row<W<TSet<uint8>, -50>>("byte set", &L::Conv_ByteSetToNolvaRelayArg, TSet<uint8>{9, 200, 1}),
        Row<UInt8Number>("byte 200 stays unsigned", &L::Conv_ByteToNolvaRelayArg, uint8(200)),
        Row<W<TArray<float>, -43>>("float array", &L::Conv_FloatArrayToNolvaRelayArg,
                                   TArray<float>{0.1f, -3.5f}),
        Row<W<TSet<float>, -52>>("float set", &L::Conv_FloatSetToNolvaRelayArg, TSet<float>{2.5f, -1.0f}),
        Row<FloatNumber>("float", &L::Conv_FloatToNolvaRelayArg, 0.1f),
        Row<W<TArray<int32>, -42>>("int array", &L::Conv_IntArrayToNolvaRelayArg,
                                   TArray<int32>{-2147483647 - 1, 0, 2147483647}),
        Row<W<TMap<int32, bool>, -60>>("int-key bool map", &L::Conv_IntKeyBoolMapToNolvaRelayArg,
                                       IntKeys<bool>({true, false})),
        Row<W<TMap<int32, uint8>, -61>>("int-key byte map", &L::Conv_IntKeyByteMapToNolvaRelayArg,
                                        IntKeys<uint8>({200, 3})),
        Row<W<TMap<int32, float>, -63>>("int-key float map", &L::Conv_IntKeyFloatMapToNolvaRelayArg,
                                        IntKeys<float>({0.5f, -8.0f})),
        Row<W<TMap<int32, int32>, -62>>("int-key int map", &L::Conv_IntKeyIntMapToNolvaRelayArg,
                                        IntKeys<int32>({-7, 100000})),
        Row<W<TMap<int32, FRotator>, -69>>("int-key rotator map", &L::Conv_IntKeyRotatorMapToNolvaRelayArg,
                                           IntKeys<FRotator>({R1, R2})),
        Row<W<TMap<int32, FString>, -67>>("int-key string map", &L::Conv_IntKeyStringMapToNolvaRelayArg,
                                          IntKeys<FString>({Umlauts, FString(u"")})),
        Row<W<TMap<int32, FVector>, -68>>("int-key vector map", &L::Conv_IntKeyVectorMapToNolvaRelayArg,
                                          IntKeys<FVector>({V1, V2})),
        Row<W<TSet<int32>, -51>>("int set", &L::Conv_IntSetToNolvaRelayArg, TSet<int32>{5, -5, 0}),
        Row<Int32Number>("int", &L::Conv_IntToNolvaRelayArg, int32(-123456)),
        Row<W<FNolvaNetworkId, -90>>("network id", &L::Conv_NolvaNetworkIdToNolvaRelayArg,
                                     FNolvaNetworkId(int64(1) << 40)),
        Row<W<TArray<FQuat>, -83>>("quaternion array (engine quaternions)", &L::Conv_QuatArrayToNolvaRelayArg,
                                   TArray<FQuat>{Q, FQuat(0, 0, 0, 1)}),
        Case{"quaternion (a wire object)", [&] { return L::Conv_QuatToNolvaRelayArg(Q); },
             FQuatObject::kClassId,
             [&](const Object& Made)
             {
                 // A single quaternion becomes an object with four named numbers and has no
                 // m_value, unlike the quaternion array above, which wraps engine quaternions
                 // directly.
                 const auto* Typed = dynamic_cast<const FQuatObject*>(&Made);
                 return Typed != nullptr && Typed->m_rotW == Q.W && Typed->m_rotX == Q.X &&
                        Typed->m_rotY == Q.Y && Typed->m_rotZ == Q.Z;
             }},
        Row<W<TArray<FRotator>, -82>>("rotator array", &L::Conv_RotatorArrayToNolvaRelayArg,
                                      TArray<FRotator>{R1, R2}),
        Row<W<FRotator, -37>>("rotator", &L::Conv_RotatorToNolvaRelayArg, R1),
        Row<W<TArray<FString>, -47>>("string array", &L::Conv_StringArrayToNolvaRelayArg,
                                     TArray<FString>{FString(u"a"), Umlauts, FString(u"A")}),
        Row<W<TMap<FString, bool>, -70>>("string-key bool map", &L::Conv_StringKeyBoolMapToNolvaRelayArg,
                                         StringKeys<bool>({false, true, true})),
        Row<W<TMap<FString, uint8>, -71>>("string-key byte map", &L::Conv_StringKeyByteMapToNolvaRelayArg,
                                          StringKeys<uint8>({1, 200, 255})),
        Row<W<TMap<FString, float>, -73>>("string-key float map", &L::Conv_StringKeyFloatMapToNolvaRelayArg,
                                          StringKeys<float>({0.25f, 1e-30f})),
        Row<W<TMap<FString, int32>, -72>>("string-key int map", &L::Conv_StringKeyIntMapToNolvaRelayArg,
                                          StringKeys<int32>({1, -1, 7})),
        Row<W<TMap<FString, FRotator>, -79>>("string-key rotator map",
                                             &L::Conv_StringKeyRotatorMapToNolvaRelayArg,
                                             StringKeys<FRotator>({R2, R1})),
        Row<W<TMap<FString, FString>, -77>>("string-key string map",
                                            &L::Conv_StringKeyStringMapToNolvaRelayArg,
                                            StringKeys<FString>({Umlauts, FString(u"x")})),
        Row<W<TMap<FString, FVector>, -78>>("string-key vector map",
                                            &L::Conv_StringKeyVectorMapToNolvaRelayArg,
                                            StringKeys<FVector>({V2, V1})),
        Row<W<TSet<FString>, -54>>("string set", &L::Conv_StringSetToNolvaRelayArg,
                                   TSet<FString>{FString(u"b"), Umlauts}),
        Row<W<FString, -33>>("string outside ASCII", &L::Conv_StringToNolvaRelayArg, Umlauts),
        Case{"text array (one text object each)",
             [&] {
                 return L::Conv_TextArrayToNolvaRelayArg(TArray<FText>{Hello, Local});
             },
             -80,
             [&](const Object& Made)
             {
                 // The wrapper holds text objects and not engine texts, so the elements are
                 // compared through m_text. The count is tested before the two elements are
                 // indexed.
                 const auto* Typed = dynamic_cast<const W<TArray<FTextObject>, -80>*>(&Made);
                 return Typed != nullptr && Typed->m_value.Num() == 2 &&
                        Same(Typed->m_value[0].m_text, Hello) && Same(Typed->m_value[1].m_text, Local);
             }},
        Case{"text", [&] { return L::Conv_TextToNolvaRelayArg(Local); }, FTextObject::kClassId,
             [&](const Object& Made)
             {
                 const auto* Typed = dynamic_cast<const FTextObject*>(&Made);
                 return Typed != nullptr && Same(Typed->m_text, Local);
             }},
        Case{"transform array (one transform object each)",
             [&] {
                 return L::Conv_TransformArrayToNolvaRelayArg(TArray<FTransform>{T1, FTransform()});
             },
             -84,
             [&](const Object& Made)
             {
                 // As with texts, the array holds wire objects, one for each transform. The
                 // default transform in second place checks that an element is not just a repeat
                 // of the first.
                 const auto* Typed = dynamic_cast<const W<TArray<FTransformObject>, -84>*>(&Made);
                 return Typed != nullptr && Typed->m_value.Num() == 2 && Same(Typed->m_value[0], T1) &&
                        Same(Typed->m_value[1], FTransform());
             }},
        Case{"transform", [&] { return L::Conv_TransformToNolvaRelayArg(T1); }, FTransformObject::kClassId,
             [&](const Object& Made)
             {
                 const auto* Typed = dynamic_cast<const FTransformObject*>(&Made);
                 return Typed != nullptr && Same(*Typed, T1);
             }},
        Row<W<TArray<FVector>, -81>>("vector array", &L::Conv_VectorArrayToNolvaRelayArg,
                                     TArray<FVector>{V1, V2}),
        Row<W<TSet<FVector>, -55>>("vector set", &L::Conv_VectorSetToNolvaRelayArg, TSet<FVector>{V2, V1}),
        Row<W<FVector, -36>>("vector", &L::Conv_VectorToNolvaRelayArg, V1),
    };
    // Ties the table to the number of conversions it covers; adding or dropping a row means
    // changing this number as well.
    ASSERT_EQ(std::size(Cases), 40u);
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.name);
        const FNolvaRelayArg Arg = C.make();
        // An assertion and not an expectation, because the next lines dereference the pointer. It
        // ends the whole test, so the rows after a failing one are not reached.
        ASSERT_NE(Arg.Value, nullptr);
        EXPECT_EQ(Arg.Value->GetMetaClass()->GetClassId(), C.classId);
        EXPECT_TRUE(C.holds(*Arg.Value));
        // Encodes the object to bytes and reads it back, as a receiving member would; the result
        // carries a success flag, the object and the number of bytes left over.
        const nolva::test::Decoded Read = nolva::test::Decode(nolva::test::Encode(Arg.Value));
        ASSERT_TRUE(Read.ok);
        ASSERT_NE(Read.object, nullptr);
        // The reader must consume exactly what the writer produced. Bytes left over would be taken
        // for the start of whatever follows in a stream.
        EXPECT_EQ(Read.remaining, 0u);
        EXPECT_EQ(Read.object->GetMetaClass()->GetClassId(), C.classId);
        // The predicate casts to the concrete class again, so this also shows that decoding
        // rebuilt that class and not merely one with the same id.
        EXPECT_TRUE(C.holds(*Read.object));
    }
}

// An empty container is still a value: the argument must carry an object of the usual class and
// not a null pointer, which would relay as a null object.
TEST_F(NolvaLibraryRelayArgsTest, EmptyContainersGiveWrappersOfEmptyContainers)
{
    const FNolvaRelayArg Args[] = {L::Conv_IntArrayToNolvaRelayArg({}), L::Conv_StringSetToNolvaRelayArg({}),
                                   L::Conv_StringKeyVectorMapToNolvaRelayArg({}),
                                   L::Conv_TextArrayToNolvaRelayArg({})};
    // Matched with Args by position, and the loop bound is written out, so a further case needs a
    // change in three places.
    const int32 Ids[] = {-42, -54, -78, -80};
    for (int I = 0; I < 4; ++I)
    {
        SCOPED_TRACE(Ids[I]);
        ASSERT_NE(Args[I].Value, nullptr);
        EXPECT_EQ(Args[I].Value->GetMetaClass()->GetClassId(), Ids[I]);
    }
}

// Object identity is checked by comparing pointers: two conversions of one array give two objects,
// while copying an argument copies the pointer.
TEST_F(NolvaLibraryRelayArgsTest, EachCallMakesANewObjectThatCopiesShareAndTheCallerKeepsItsValue)
{
    TArray<FString> Names{FString(u"a"), FString(u"b")};
    const FNolvaRelayArg First = L::Conv_StringArrayToNolvaRelayArg(Names);
    const FNolvaRelayArg Second = L::Conv_StringArrayToNolvaRelayArg(Names);
    EXPECT_NE(First.Value, Second.Value);
    // The conversion leaves the caller's array intact; moving its contents out would show here as
    // a count of 0.
    EXPECT_EQ(Names.Num(), 2);

    const FNolvaRelayArg Copy = First;
    EXPECT_EQ(Copy.Value, First.Value);
    // A later change of the caller's array is not seen by the object.
    Names.Add(FString(u"c"));
    using StringArray = W<TArray<FString>, -47>;
    // Still 2 although the caller's array now has three names, so the object holds its own copy.
    // The unchecked cast relies on the class id -47, which the table test above establishes.
    EXPECT_EQ(static_cast<const StringArray&>(*First.Value).m_value.Num(), 2);
}

// The numbers are compared exactly, which is sound here because 0 and 1 have exact floating-point
// forms. The scale is the part to watch: the identity is ones and not zeros.
TEST_F(NolvaLibraryRelayArgsTest, IdentityTransformTravelsAsTheUnitRotationAndScale)
{
    const FNolvaRelayArg Arg = L::Conv_TransformToNolvaRelayArg(FTransform::Identity);
    const auto& Wire = static_cast<const FTransformObject&>(*Arg.Value);
    EXPECT_EQ(Wire.m_rotW, 1.0);
    EXPECT_EQ(Wire.m_rotX, 0.0);
    EXPECT_EQ(Wire.m_rotY, 0.0);
    EXPECT_EQ(Wire.m_rotZ, 0.0);
    EXPECT_EQ(Wire.m_translation, FVector(0, 0, 0));
    EXPECT_EQ(Wire.m_scale, FVector(1, 1, 1));
}

// Which TryGet reads what each Set wrote: only the function of the same class.
TEST_F(NolvaLibraryRelayArgsTest, EachTryGetReadsOnlyEntriesOfItsOwnClass)
{
    // A map with one entry, and the class id expected of the object stored in it. The id then
    // decides below which of the five readers may succeed.
    struct Entry
    {
        const char* name;
        FNolvaPropertyMap map;
        int32 classId;
    };
    const FString Key(u"k");
    const Entry Entries[] = {
        {"bool", L::SetBoolProperty({}, Key, true), -13},
        {"byte", L::SetByteProperty({}, Key, 200), -1},
        {"float", L::SetFloatProperty({}, Key, 0.1f), -11},
        {"int", L::SetIntProperty({}, Key, -7), -5},
        {"string", L::SetStringProperty({}, Key, Umlauts), -15},
    };
    for (const Entry& E : Entries)
    {
        SCOPED_TRACE(E.name);
        ASSERT_EQ(E.map.Get().size(), 1u);
        // The map is keyed by the UTF-8 bytes of the name, hence the plain string here for the
        // FString key used above.
        const auto& Stored = E.map.Get().at("k");
        ASSERT_NE(Stored, nullptr);
        EXPECT_EQ(Stored->GetMetaClass()->GetClassId(), E.classId);

        // Starts true and is not reset between the readers, so a refusing reader has to write
        // false itself. In the byte row the byte reader sets it to true, and the float reader
        // after it must turn it back to false.
        bool Result = true;
        bool BoolValue = false;
        L::TryGetBoolProperty(E.map, Key, Result, BoolValue);
        EXPECT_EQ(Result, E.classId == -13);
        EXPECT_EQ(BoolValue, E.classId == -13);

        // The starting 9 differs from the stored 200, so the check tells a value that was read
        // from one left untouched. A refusing reader must leave the caller's variable as it was;
        // the readers below follow the same pattern.
        uint8 ByteValue = 9;
        L::TryGetByteProperty(E.map, Key, Result, ByteValue);
        EXPECT_EQ(Result, E.classId == -1);
        EXPECT_EQ(ByteValue, E.classId == -1 ? 200 : 9);

        float FloatValue = 9;
        L::TryGetFloatProperty(E.map, Key, Result, FloatValue);
        EXPECT_EQ(Result, E.classId == -11);
        // Exact equality holds because the stored number and the literal are the same float, with
        // no trip through double arithmetic in between.
        EXPECT_EQ(FloatValue, E.classId == -11 ? 0.1f : 9.0f);

        int32 IntValue = 9;
        L::TryGetIntProperty(E.map, Key, Result, IntValue);
        EXPECT_EQ(Result, E.classId == -5);
        EXPECT_EQ(IntValue, E.classId == -5 ? -7 : 9);

        FString StringValue(u"kept");
        L::TryGetStringProperty(E.map, Key, Result, StringValue);
        EXPECT_EQ(Result, E.classId == -15);
        EXPECT_TRUE(Same(StringValue, E.classId == -15 ? Umlauts : FString(u"kept")));
    }
}

// Properties and relay arguments represent a byte differently. The property keeps an 8-bit signed
// number, so 200 is stored as 200 - 256 = -56, and TryGetByteProperty turns it back into 200. The
// relay argument keeps an unsigned number, which holds 200 itself.
TEST_F(NolvaLibraryRelayArgsTest, ByteEntriesHoldTheSignedNumberOfTheSameBits)
{
    const FNolvaPropertyMap Map = L::SetByteProperty({}, FString(u"b"), 200);
    const auto* Stored = dynamic_cast<const Int8Number*>(Map.Get().at("b").get());
    ASSERT_NE(Stored, nullptr);
    EXPECT_EQ(Stored->m_value, -56);
    EXPECT_EQ(static_cast<const UInt8Number&>(*L::Conv_ByteToNolvaRelayArg(200).Value).m_value, 200);
}

TEST_F(NolvaLibraryRelayArgsTest, SetReturnsAChangedCopyAndKeysCompareByteForByte)
{
    const FNolvaPropertyMap Empty;
    const FNolvaPropertyMap One = L::SetIntProperty(Empty, FString(u"Name"), 1);
    // The input map is untouched: a caller has to take the returned map, or the new entry is lost.
    EXPECT_TRUE(Empty.Get().empty());
    ASSERT_EQ(One.Get().size(), 1u);

    // Another case is another key, the empty name is a key, the UTF-8 of a name is its key.
    const FNolvaPropertyMap Three =
        L::SetStringProperty(L::SetIntProperty(One, FString(u"name"), 2), FString(u""), FString(u"e"));
    const FNolvaPropertyMap Four = L::SetBoolProperty(Three, Umlauts, true);
    EXPECT_EQ(One.Get().size(), 1u);
    // One entry comes from One, two from the nested calls and one from the bool. If keys ignored
    // case, "name" would have replaced "Name" and the count would be 3.
    ASSERT_EQ(Four.Get().size(), 4u);
    EXPECT_TRUE(Four.Get().contains("Name"));
    EXPECT_TRUE(Four.Get().contains("name"));
    EXPECT_TRUE(Four.Get().contains(""));
    // The literal is split before the e because a hexadecimal escape takes in all hex digits that
    // follow it: written together, \x9fe would be read as one escape.
    EXPECT_TRUE(Four.Get().contains("Gr\xc3\xbc\xc3\x9f"
                                    "e \xf0\x9f\x98\x80"));
    // The copy shares the value objects of its input.
    EXPECT_EQ(Four.Get().at("Name"), One.Get().at("Name"));

    // Setting a key again replaces its object, also with one of another class.
    const FNolvaPropertyMap Replaced = L::SetFloatProperty(Four, FString(u"Name"), 2.5f);
    bool Result = true;
    int32 IntValue = 0;
    // The integer under this name is gone, so the integer reader refuses; the float reader below
    // finds the 2.5 that replaced it.
    L::TryGetIntProperty(Replaced, FString(u"Name"), Result, IntValue);
    EXPECT_FALSE(Result);
    float FloatValue = 0;
    L::TryGetFloatProperty(Replaced, FString(u"Name"), Result, FloatValue);
    EXPECT_TRUE(Result);
    EXPECT_EQ(FloatValue, 2.5f);
    // Replacing keeps the number of entries; 5 here would mean that the old entry had survived
    // beside the new one.
    EXPECT_EQ(Replaced.Get().size(), 4u);
}

TEST_F(NolvaLibraryRelayArgsTest, AbsentEmptyAndForeignEntriesReadAsNothing)
{
    // Filled directly and not through the Set functions, because none of those stores a null
    // pointer, a 64-bit integer or a double.
    nolva::client::core::util::PropertyMap Entries;
    Entries["empty"] = nullptr;
    // The value 5 would fit an int32, and 0.5 below is exact as a float, yet both must be refused:
    // the class of the entry decides, not whether the value could be converted.
    Entries["long"] = std::make_shared<Int64Number>(5);
    Entries["double"] = std::make_shared<DoubleNumber>(0.5);
    const FNolvaPropertyMap Map(Entries);
    const char* Names[] = {"absent", "empty", "long", "double"};
    for (const char* Name : Names)
    {
        SCOPED_TRACE(Name);
        // Set afresh for each name, so the false checked below has to come from this call. The 3
        // must survive the refusal.
        bool Result = true;
        int32 IntValue = 3;
        L::TryGetIntProperty(Map, FString(Name), Result, IntValue);
        EXPECT_FALSE(Result);
        EXPECT_EQ(IntValue, 3);
        float FloatValue = 3;
        L::TryGetFloatProperty(Map, FString(Name), Result, FloatValue);
        EXPECT_FALSE(Result);
        EXPECT_EQ(FloatValue, 3.0f);
    }
}

// The value builders need no facade: the same results before initialisation and after a stop.
class NolvaLibraryRelayArgsWorldTest : public nolva::plugin::test::FPluginTestWorld
{
protected:
    // Static, and so independent of the world and the facade of the fixture; the test can call it
    // in both states and expect the same results.
    static void ExpectPureFunctionsWork()
    {
        // This fixture does not share the SetUp of the one above, so the classes are built here.
        BuildEngineValueClasses();
        const FNolvaRelayArg Arg = L::Conv_IntToNolvaRelayArg(42);
        ASSERT_NE(Arg.Value, nullptr);
        EXPECT_EQ(static_cast<const Int32Number&>(*Arg.Value).m_value, 42);
        bool Result = false;
        FString Value;
        // One entry written and read back in a single expression. Result starts false, so the
        // reader must report success itself.
        L::TryGetStringProperty(L::SetStringProperty({}, FString(u"k"), FString(u"v")), FString(u"k"), Result,
                                Value);
        EXPECT_TRUE(Result);
        EXPECT_TRUE(Same(Value, FString(u"v")));
        const FNolvaCondition Condition =
            L::CreateNolvaStringStartsWithCondition(FString(u"name"), FString(u"a"));
        ASSERT_NE(Condition.Condition, nullptr);
        // The starts-with builder yields a condition of the Like kind; there is no separate class
        // for prefixes.
        EXPECT_EQ(Condition.Condition->GetMetaClass()->GetDisplayName(), "Like");
        EXPECT_NE(L::CreateNolvaDescendingOrder(FString(u"name")).Order, nullptr);
    }
};

// The two assertions on the facade instance prove the states that the checks rely on: none before
// Initialize, and none again after the stop.
TEST_F(NolvaLibraryRelayArgsWorldTest, WorkBeforeInitialisationAndAfterAStop)
{
    ASSERT_EQ(GetNetworkFacadeInstance(), nullptr);
    ExpectPureFunctionsWork();
    ASSERT_NE(Initialize(), nullptr);
    L::StopNolvaNetwork(World());
    ASSERT_EQ(GetNetworkFacadeInstance(), nullptr);
    ExpectPureFunctionsWork();
}

} // namespace
