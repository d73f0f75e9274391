// Array sync properties and struct members: what an array sends, how a received vector resizes and writes
// it (and reports an element of the wrong kind), and the names and notify entries of struct members.
#include "Replication/UESyncArrayProperties.h"

#include "NolvaUtf8.h"
#include "Replication/UESyncPropertyUtils.h"
#include "SyncTestTypes.h"
#include "UObject/UObjectGlobals.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"
#include "nolva/platform/engine/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace nolva::net::object;
using nolva::client::ingame::sync::SyncProperty;

// Adds helpers that look inside a sent array to the rooted avatar fixture; each test then works on
// that avatar's members through freshly made sync properties.
class UESyncContainerPropertiesTest : public FSyncAvatarTest
{
protected:
    // The cast is unchecked, so Value must really hold an ObjectVectorObject. The reference points
    // into Value and lasts only as long as that object does.
    static const ObjectVector& ElementsOf(const std::shared_ptr<Object>& Value)
    {
        return std::static_pointer_cast<ObjectVectorObject>(Value)->m_value;
    }
    // Reduces a sent array to its elements' wire types, so one comparison covers count, order and
    // type. The elements must not be null, as each is dereferenced.
    static std::vector<std::int32_t> ClassIdsOf(const std::shared_ptr<Object>& Value)
    {
        std::vector<std::int32_t> Ids;
        for (const auto& Element : ElementsOf(Value))
        {
            Ids.push_back(Element->GetMetaClass()->GetClassId());
        }
        return Ids;
    }
};

// Shorthands for received values. Int makes the 32-bit wrapper, the kind an int32 array accepts;
// an Int64Number is refused even when its value would fit.
ObjectPtr Int(int Value) { return std::make_shared<Int32Number>(Value); }
ObjectPtr Str(const char* Value) { return std::make_shared<StringObject>(Value); }
ObjectPtr Vec(ObjectVector Elements) { return std::make_shared<ObjectVectorObject>(std::move(Elements)); }

// Each case sets the array, hands a value to SetValue, then checks the contents and the exact
// error lines. An array takes the length of the received vector, and an element that fails to
// convert keeps what its slot held.
TEST_F(UESyncContainerPropertiesTest, ReceivedIntVectorsResizeAndWriteTheArray)
{
    struct Case
    {
        const char* Name;
        TArray<int32> Before;
        ObjectPtr Received;
        TArray<int32> After;
        std::vector<int32> ReportedIndices;
    };
    // In "bad middle" the slots become 7, untouched 2, 9, and index 1 is reported. In "bad grown"
    // the array grows from one to three, so the refused slot 2 shows the 0 of a new element. "all
    // bad" expects index 1 before 0, which fixes the reporting order as last to first. A value
    // that is no vector changes nothing and reports nothing.
    const Case Cases[] = {
        {"shrink", {1, 2, 3, 4, 5}, Vec({Int(7), Int(8), Int(9)}), {7, 8, 9}, {}},
        {"grow", {1, 2, 3}, Vec({Int(5), Int(6), Int(7), Int(8), Int(9)}), {5, 6, 7, 8, 9}, {}},
        {"empty", {1, 2}, Vec({}), {}, {}},
        {"bad middle", {1, 2, 3}, Vec({Int(7), Str("x"), Int(9)}), {7, 2, 9}, {1}},
        {"bad grown", {1}, Vec({Int(7), Int(8), Str("x")}), {7, 8, 0}, {2}},
        {"all bad", {1, 2}, Vec({Str("a"), std::make_shared<Int64Number>(2)}), {1, 2}, {1, 0}},
        {"null element", {1, 2}, Vec({Int(3), nullptr}), {3, 2}, {1}},
        {"not a vector", {1, 2}, Int(5), {1, 2}, {}},
        {"a list", {1, 2}, std::make_shared<ObjectListObject>(ObjectList{Int(5)}), {1, 2}, {}},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        Avatar->Ints = C.Before;
        const auto Ints = Make(u"Ints");
        // Created after the property and anew for each case, so it holds only what this SetValue
        // logs.
        nolva::platform::engine::FLogCapture Log;
        Ints->SetValue(C.Received);
        EXPECT_EQ(Avatar->Ints, C.After);
        // An assertion rather than an expectation, because the loop below indexes the lines. An
        // extra line of any kind fails the case as well.
        ASSERT_EQ(Log.GetLines().Num(), static_cast<int32>(C.ReportedIndices.size()));
        for (size_t I = 0; I < C.ReportedIndices.size(); ++I)
        {
            const auto& Line = Log.GetLines()[static_cast<int32>(I)];
            EXPECT_EQ(Line.Verbosity, ELogVerbosity::Error);
            EXPECT_EQ(Line.Text, FString::Printf(TEXT("Failed to convert value at index %i in: %s"),
                                                 C.ReportedIndices[I], TEXT("BP_Avatar_C.Ints")));
        }
    }
}

// Checks the sending side: the wrapper type of each element, its order, and the text encoding of
// strings, names and texts.
TEST_F(UESyncContainerPropertiesTest, ArraysSendOneElementObjectPerElementInOrder)
{
    Avatar->Ints = {3, -4};
    Avatar->Bytes = {1, 2, 200};
    Avatar->Bools = {true, false};
    Avatar->Doubles = {0.25};
    Avatar->Strings = {FString(u"\u00e9t\u00e9")};
    Avatar->Names = {FName(u"Door_3"), FName()};
    Avatar->Texts = {FText::FromString(FString(u"Hi"))};

    // The ids identify the wrapper classes: -5 for int32 elements, and below -2 for unsigned
    // bytes, -13 for bools and -12 for doubles.
    EXPECT_EQ(ClassIdsOf(Make(u"Ints")->GetValue()), (std::vector<std::int32_t>{-5, -5}));
    EXPECT_EQ(ClassIdsOf(Make(u"Bytes")->GetValue()), (std::vector<std::int32_t>{-2, -2, -2}));
    // 200 does not fit a signed byte, so this fails if the element is narrowed to one.
    EXPECT_EQ(std::static_pointer_cast<UInt8Number>(ElementsOf(Make(u"Bytes")->GetValue())[2])->m_value, 200);
    EXPECT_EQ(ClassIdsOf(Make(u"Bools")->GetValue()), (std::vector<std::int32_t>{-13, -13}));
    // Byte enums travel as their bytes, like uint8.
    Avatar->LegacyModes = {Legacy_B};
    EXPECT_EQ(ClassIdsOf(Make(u"LegacyModes")->GetValue()), (std::vector<std::int32_t>{-2}));
    // The way back: two received bytes replace the single entry, 0 becoming Legacy_A and 1
    // Legacy_B.
    Make(u"LegacyModes")->SetValue(Vec({std::make_shared<UInt8Number>(0), std::make_shared<UInt8Number>(1)}));
    EXPECT_EQ(Avatar->LegacyModes, (TArray<TEnumAsByte<ESyncTestLegacy>>{Legacy_A, Legacy_B}));
    EXPECT_EQ(ClassIdsOf(Make(u"Doubles")->GetValue()), (std::vector<std::int32_t>{-12}));
    // Strings travel as UTF-8, so each U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(std::static_pointer_cast<StringObject>(ElementsOf(Make(u"Strings")->GetValue())[0])->m_value,
              "\xc3\xa9t\xc3\xa9");
    // Copies the vector, since the object returned by GetValue() is gone after this statement; the
    // copied pointers keep the elements alive.
    const auto Names = ElementsOf(Make(u"Names")->GetValue());
    ASSERT_EQ(Names.size(), 2u);
    EXPECT_EQ(std::static_pointer_cast<StringObject>(Names[0])->m_value, "Door_3");
    // A default FName is sent as the text "None", not as an empty string or a null element.
    EXPECT_EQ(std::static_pointer_cast<StringObject>(Names[1])->m_value, "None");
    EXPECT_EQ(std::static_pointer_cast<StringObject>(ElementsOf(Make(u"Texts")->GetValue())[0])->m_value,
              "Hi");

    // An empty array sends an empty vector; every call makes a new one.
    Avatar->Ints = {};
    const auto Ints = Make(u"Ints");
    // Held until the end of the test, so the second object cannot reuse its address and make the
    // last comparison meaningless.
    const auto First = Ints->GetValue();
    EXPECT_EQ(First->GetMetaClass()->GetClassId(), -17);
    EXPECT_TRUE(ElementsOf(First).empty());
    EXPECT_NE(Ints->GetValue().get(), First.get());
}

// Checks the receiving side for the element classes other than int32, with text decoded from UTF-8
// and names rebuilt from their strings.
TEST_F(UESyncContainerPropertiesTest, ReceivedElementsOfEachClassArrive)
{
    Make(u"Bytes")->SetValue(Vec({std::make_shared<UInt8Number>(1), std::make_shared<UInt8Number>(250)}));
    EXPECT_EQ(Avatar->Bytes, (TArray<uint8>{1, 250}));
    Make(u"Bools")->SetValue(Vec({std::make_shared<BoolObject>(false), std::make_shared<BoolObject>(true)}));
    EXPECT_EQ(Avatar->Bools, (TArray<bool>{false, true}));
    Make(u"Strings")->SetValue(Vec({Str("a"), Str("\xe2\x82\xac")}));
    EXPECT_EQ(Avatar->Strings, (TArray<FString>{FString(u"a"), FString(u"\u20ac")}));
    Make(u"Names")->SetValue(Vec({Str("Door_3"), Str("None")}));
    ASSERT_EQ(Avatar->Names.Num(), 2);
    EXPECT_EQ(Avatar->Names[0].ToString(), FString(u"Door_3"));
    // FName splits off the numeric suffix and stores it plus one, with 0 meaning no suffix, so
    // "Door_3" has number 4.
    EXPECT_EQ(Avatar->Names[0].GetNumber(), 4);
    EXPECT_TRUE(Avatar->Names[1].IsNone());
    Make(u"Texts")->SetValue(Vec({Str("Hello")}));
    ASSERT_EQ(Avatar->Texts.Num(), 1);
    EXPECT_EQ(Avatar->Texts[0].ToString(), FString(u"Hello"));

    // A byte array takes unsigned bytes, not the chars a scalar byte travels as.
    nolva::platform::engine::FLogCapture Log;
    // The array held 1 and 250. It is cut to one element first, then the char is refused, so slot
    // 0 keeps its 1 and index 0 is reported.
    Make(u"Bytes")->SetValue(Vec({std::make_shared<CharObject>('a')}));
    EXPECT_EQ(Avatar->Bytes, (TArray<uint8>{1}));
    EXPECT_EQ(Log.CountContaining(FString(u"index 0 in: BP_Avatar_C.Bytes")), 1);
}

// Adding one struct property yields a property per leaf, with nested structs walked in turn. The
// names carry the whole path, and the ids are hashes of those names.
TEST_F(UESyncContainerPropertiesTest, StructMembersBecomePropertiesOfTheirOwn)
{
    FProperty* Stats = UBP_Avatar_C::StaticClass()->FindPropertyByName(FName(u"Stats"));
    auto Group = std::make_shared<FRecordingSyncGroup>();
    // No function or target is passed, so no notify is expected, even though "Stats" is itself
    // registered with "OnRep_Stats".
    UESyncPropertyUtils::AddUESyncProperty(Stats, Avatar, Group);

    std::vector<std::string> Names;
    for (const auto& Property : Group->GetProperties())
    {
        Names.push_back(Property->GetName());
        EXPECT_EQ(Property->GetId(), SuperFastHash(Property->GetName()));
    }
    EXPECT_EQ(Names, (std::vector<std::string>{"BP_Avatar_C.Stats.Health", "BP_Avatar_C.Stats.Mana",
                                               "BP_Avatar_C.Stats.Pos.X", "BP_Avatar_C.Stats.Pos.Y",
                                               "BP_Avatar_C.Stats.Pos.Z", "BP_Avatar_C.Stats.Samples"}));
    EXPECT_TRUE(Group->Notifies.empty());

    // Each member reads and writes the struct value inside the object.
    const auto& Properties = Group->GetProperties();
    Avatar->Stats.Pos.Y = 2.5;
    // Index 3 is Pos.Y, after Health, Mana and Pos.X. FVector's parts are doubles, hence -12.
    EXPECT_EQ(Properties[3]->GetValue()->GetMetaClass()->GetClassId(), -12);
    EXPECT_EQ(std::static_pointer_cast<DoubleNumber>(Properties[3]->GetValue())->m_value, 2.5);
    Properties[4]->SetValue(std::make_shared<DoubleNumber>(-1.0));
    EXPECT_EQ(Avatar->Stats.Pos.Z, -1.0);
    Properties[1]->SetValue(Int(30));
    EXPECT_EQ(Avatar->Stats.Mana, 30);
    Properties[5]->SetValue(Vec({std::make_shared<FloatNumber>(1.5f), std::make_shared<FloatNumber>(2.5f)}));
    EXPECT_EQ(Avatar->Stats.Samples, (TArray<float>{1.5f, 2.5f}));
    // Health was never written, so this catches a member that writes at the wrong offset into the
    // struct's start.
    EXPECT_EQ(Avatar->Stats.Health, 0);
}

// One call for a struct registers the notify once per leaf, so a change to any member can reach
// the function through that member's id.
TEST_F(UESyncContainerPropertiesTest, NotifyFunctionIsRegisteredForEveryAddedId)
{
    UClass* Class = UBP_Avatar_C::StaticClass();
    auto Group = std::make_shared<FRecordingSyncGroup>();
    UESyncPropertyUtils::AddUESyncProperty(Class->FindPropertyByName(FName(u"Stats")), Avatar, Group,
                                           FName(u"OnRep_Stats"), Avatar);
    // Both sizes are asserted because the loop uses one index for both lists, pairing each notify
    // with the property added at the same position.
    ASSERT_EQ(Group->GetProperties().size(), 6u);
    ASSERT_EQ(Group->Notifies.size(), 6u);
    for (size_t I = 0; I < Group->Notifies.size(); ++I)
    {
        EXPECT_EQ(Group->Notifies[I].Id, Group->GetProperties()[I]->GetId());
        EXPECT_EQ(Group->Notifies[I].Function, FName(u"OnRep_Stats"));
        EXPECT_EQ(Group->Notifies[I].Target, Avatar);
    }

    // A target without the function, or none: the property is still added, nothing is registered.
    auto Other = std::make_shared<FRecordingSyncGroup>();
    // The first call has a target whose class lacks the function; the second names an existing
    // function but has no target. Both still add Score, giving two entries with the same id.
    UESyncPropertyUtils::AddUESyncProperty(Class->FindPropertyByName(FName(u"Score")), Avatar, Other,
                                           FName(u"OnRep_Missing"), Avatar);
    UESyncPropertyUtils::AddUESyncProperty(Class->FindPropertyByName(FName(u"Score")), Avatar, Other,
                                           FName(u"OnRep_Stats"), nullptr);
    EXPECT_EQ(Other->GetProperties().size(), 2u);
    EXPECT_TRUE(Other->Notifies.empty());
}

// Walks the whole class as a caller would, without filtering beforehand: unsupported kinds must be
// skipped without a log line.
TEST_F(UESyncContainerPropertiesTest, AddingWalksWhatIsSupportedAndSkipsTheRestQuietly)
{
    auto Group = std::make_shared<FRecordingSyncGroup>();
    nolva::platform::engine::FLogCapture Log;
    for (TFieldIterator<FProperty> It(UBP_Avatar_C::StaticClass()); It; ++It)
    {
        UESyncPropertyUtils::AddUESyncProperty(*It, Avatar, Group);
    }
    // 29 supported properties before Stats, its 6 members; the 9 after it are left out.
    EXPECT_EQ(Group->GetProperties().size(), 35u);
    EXPECT_EQ(Log.GetLines().Num(), 0);

    // Registering twice holds each property twice.
    UESyncPropertyUtils::AddUESyncProperty(UBP_Avatar_C::StaticClass()->FindPropertyByName(FName(u"Score")),
                                           Avatar, Group);
    // A null property and a null object are both ignored, so of these three calls only the first
    // adds an entry: 35 + 1 = 36, with Score last.
    UESyncPropertyUtils::AddUESyncProperty(nullptr, Avatar, Group);
    UESyncPropertyUtils::AddUESyncProperty(UBP_Avatar_C::StaticClass()->FindPropertyByName(FName(u"Score")),
                                           static_cast<UObject*>(nullptr), Group);
    EXPECT_EQ(Group->GetProperties().size(), 36u);
    EXPECT_EQ(Group->GetProperties().back()->GetName(), "BP_Avatar_C.Score");
}

} // namespace
