// Scalar sync properties over the engine's property classes: the kind each class travels as, names and ids,
// the cache, what a received value of the wrong kind does, and what a property does once its object is gone.
#include "Replication/UESyncProperties.h"

#include "NolvaUtf8.h"
#include "Replication/UESyncPropertyUtils.h"
#include "SyncTestTypes.h"
#include "UObject/UObjectGlobals.h"
#include "client/ingame/sync/PropertyMap.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace nolva::net::object;
using nolva::client::ingame::sync::SyncProperty;

// Cases share one Avatar from the base fixture. Make builds a property over it unless another
// object is passed, and Find gives the bare engine property for calls that take one directly.
class UESyncPropertiesTest : public FSyncAvatarTest
{
protected:
    // A property without a value gives 0, which no row of the table below uses, so it fails as a
    // wrong id instead of as a null dereference.
    static std::int32_t ClassIdOf(const std::shared_ptr<Object>& Value)
    {
        return Value != nullptr ? Value->GetMetaClass()->GetClassId() : 0;
    }
};

TEST_F(UESyncPropertiesTest, EachPropertyClassTravelsAsItsKind)
{
    struct Case
    {
        const char16_t* Property;
        std::int32_t ClassId;
    };
    // The two mode members differ: LegacyMode shares -14 with Byte, while Mode shares -9 with I64.
    // Fixed has the id of a single int, -5, and the array rows share -17 whatever their element
    // type is.
    const Case Cases[] = {
        {u"I8", -1},     {u"Byte", -14},    {u"LegacyMode", -14}, {u"I16", -3},     {u"U16", -4},
        {u"Score", -5},  {u"U32", -6},      {u"I64", -9},         {u"U64", -10},    {u"F", -11},
        {u"D", -12},     {u"Mode", -9},     {u"bNative", -13},    {u"bFlagB", -13}, {u"Title", -15},
        {u"Door", -15},  {u"Label", -15},   {u"Fixed", -5},       {u"Ints", -17},   {u"Bytes", -17},
        {u"Bools", -17}, {u"Doubles", -17}, {u"Strings", -17},    {u"Names", -17},  {u"Texts", -17},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(ToUtf8(FString(C.Property)));
        const auto Property = Make(C.Property);
        // An ASSERT, because the next lines dereference the property. It ends the whole test, so
        // the rows after a missing property are not checked in that run.
        ASSERT_NE(Property, nullptr);
        EXPECT_EQ(Property->GetName(), "BP_Avatar_C." + ToUtf8(FString(C.Property)));
        EXPECT_EQ(ClassIdOf(Property->GetValue()), C.ClassId);
    }
}

// None here means no single property, not that the member cannot be synced: Stats gives null from
// Make, yet its values cross in the group test at the end, where AddUESyncProperty takes it.
TEST_F(UESyncPropertiesTest, UnsupportedPropertiesGiveNone)
{
    for (const char16_t* Name :
         {u"Stats", u"Modes", u"StatsList", u"Refs", u"Map", u"Set", u"Ref", u"Weak", u"Kind"})
    {
        SCOPED_TRACE(ToUtf8(FString(Name)));
        EXPECT_EQ(Make(Name), nullptr);
    }
    // A null engine property and a null second argument are both answered with null. In the second
    // call the property itself is a valid one, so only the missing object can be the reason.
    EXPECT_EQ(UESyncPropertyUtils::GetUESyncProperty(nullptr, Avatar, Avatar, "BP_Avatar_C"), nullptr);
    EXPECT_EQ(UESyncPropertyUtils::GetUESyncProperty(Find(u"Score"), nullptr, Avatar, "BP_Avatar_C"),
              nullptr);
}

TEST_F(UESyncPropertiesTest, IdIsTheHashOfTheUtf8NameOnEveryMember)
{
    const auto Score = Make(u"Score");
    ASSERT_NE(Score, nullptr);
    const std::string Name = "BP_Avatar_C.Score";
    // 11 bytes for the class, 1 for the dot and 5 for Score: the hash runs over these 17 bytes,
    // with no terminator counted.
    ASSERT_EQ(Name.size(), 17u);
    EXPECT_EQ(Score->GetName(), Name);
    EXPECT_EQ(Score->GetId(), SuperFastHash(Name));
    // The group files a property under the same number as its id, so the id computed from the name
    // alone is enough to find it.
    EXPECT_EQ(nolva::client::ingame::sync::SyncGroup::KeyOf(*Score), SuperFastHash(Name));

    // The id depends on the name and not on the instance. Two objects of one class therefore agree
    // on it, which is what lets a value from one member find its place on another.
    auto* Other = NewObject<UBP_Avatar_C>();
    EXPECT_EQ(Make(u"Score", Other)->GetId(), Score->GetId());
    Other->MarkAsGarbage();

    // Hashed over the UTF-8 bytes, whatever the system code page.
    const auto Groesse = Make(u"Gr\u00f6\u00dfe");
    ASSERT_NE(Groesse, nullptr);
    // The literal is split because a hex escape takes every hex digit that follows: joined, \x9f
    // and e would be read as the single escape \x9fe. The two non-ASCII letters take two bytes
    // each, so the five letters after the dot are seven bytes.
    EXPECT_EQ(Groesse->GetName(), "BP_Avatar_C.Gr\xc3\xb6\xc3\x9f"
                                  "e");
    EXPECT_EQ(Groesse->GetId(), SuperFastHash("BP_Avatar_C.Gr\xc3\xb6\xc3\x9f"
                                              "e"));
}

TEST_F(UESyncPropertiesTest, ValuesGoOutAndComeBackThroughTheEngineMemory)
{
    Avatar->Score = 7;
    const auto Score = Make(u"Score");
    const auto First = Score->GetValue();
    const auto Second = Score->GetValue();
    // Each read of a scalar builds a new value object, so the two differ in address and are equal
    // only by Compare.
    EXPECT_NE(First.get(), Second.get());
    EXPECT_EQ(First->Compare(*Second), 0);
    // The static cast checks nothing at run time. It relies on the kind fixed by the table in the
    // first test, here -5 for Score, and would be undefined if that kind changed.
    EXPECT_EQ(std::static_pointer_cast<Int32Number>(First)->m_value, 7);
    Score->SetValue(std::make_shared<Int32Number>(-3));
    EXPECT_EQ(Avatar->Score, -3);

    // A byte travels as a char: 200 goes out as -56 and arrives as 200.
    Avatar->Byte = 200;
    const auto Byte = Make(u"Byte");
    // 200 - 256 = -56 in eight signed bits. The cast to char on the expected side keeps the
    // comparison right whether the platform's char is signed or not.
    EXPECT_EQ(std::static_pointer_cast<CharObject>(Byte->GetValue())->m_value, static_cast<char>(-56));
    // Cleared first, so that the 200 read back can only come from SetValue and not from the
    // assignment above.
    Avatar->Byte = 0;
    Byte->SetValue(std::make_shared<CharObject>(static_cast<char>(-56)));
    EXPECT_EQ(Avatar->Byte, 200);

    // An 8-bit enum class travels as a long long through its underlying number.
    Avatar->Mode = ESyncTestMode::Run;
    const auto Mode = Make(u"Mode");
    // The number is the enumerator's value: Run goes out as 7, and a received 1 becomes Walk.
    EXPECT_EQ(std::static_pointer_cast<Int64Number>(Mode->GetValue())->m_value, 7);
    Mode->SetValue(std::make_shared<Int64Number>(1));
    EXPECT_EQ(Avatar->Mode, ESyncTestMode::Walk);

    // The top bit is set, so the value is above the signed 64-bit maximum, and it has too many
    // significant digits for a double. A detour through either type would show up here.
    Avatar->U64 = 0xfedcba9876543210ull;
    const auto U64 = Make(u"U64");
    EXPECT_EQ(std::static_pointer_cast<UInt64Number>(U64->GetValue())->m_value, 0xfedcba9876543210ull);

    // Only the first element of a fixed-size array is reached.
    const auto Fixed = Make(u"Fixed");
    Fixed->SetValue(std::make_shared<Int32Number>(9));
    EXPECT_EQ(Avatar->Fixed[0], 9);
    EXPECT_EQ(Avatar->Fixed[1], 0);
    EXPECT_EQ(Avatar->Fixed[2], 0);
}

TEST_F(UESyncPropertiesTest, BitFieldBoolChangesOnlyItsOwnBit)
{
    // The neighbours start set and B clear, so the flags go from 1,0,1 to 1,1,1 and then to 0,1,1.
    // A write of the whole byte instead of one bit would disturb A or C at one of the two steps.
    Avatar->bFlagA = 1;
    Avatar->bFlagC = 1;
    const auto FlagB = Make(u"bFlagB");
    const auto FlagA = Make(u"bFlagA");
    EXPECT_FALSE(std::static_pointer_cast<BoolObject>(FlagB->GetValue())->m_value);
    EXPECT_TRUE(std::static_pointer_cast<BoolObject>(FlagA->GetValue())->m_value);

    FlagB->SetValue(std::make_shared<BoolObject>(true));
    EXPECT_EQ(Avatar->bFlagA, 1);
    EXPECT_EQ(Avatar->bFlagB, 1);
    EXPECT_EQ(Avatar->bFlagC, 1);
    FlagA->SetValue(std::make_shared<BoolObject>(false));
    EXPECT_EQ(Avatar->bFlagA, 0);
    EXPECT_EQ(Avatar->bFlagB, 1);
    EXPECT_EQ(Avatar->bFlagC, 1);
}

TEST_F(UESyncPropertiesTest, TextValuesTravelAsUtf8Strings)
{
    const auto Door = Make(u"Door");
    // An unset FName travels as the text None, not as an empty string.
    EXPECT_EQ(std::static_pointer_cast<StringObject>(Door->GetValue())->m_value, "None");
    Door->SetValue(std::make_shared<StringObject>("Door_3"));
    EXPECT_EQ(Avatar->Door.ToString(), FString(u"Door_3"));
    EXPECT_EQ(Avatar->Door.GetPlainNameString(), FString(u"Door"));
    // The engine splits a numeric suffix off the name and stores it plus one, because 0 stands for
    // no suffix: Door_3 is kept as Door with number 4 and prints as Door_3 again.
    EXPECT_EQ(Avatar->Door.GetNumber(), 4);
    EXPECT_EQ(std::static_pointer_cast<StringObject>(Door->GetValue())->m_value, "Door_3");

    // One character outside ASCII, U+00E1, becomes the two bytes c3 a1.
    Avatar->Label = FText::FromString(FString(u"Ol\u00e1"));
    const auto Label = Make(u"Label");
    EXPECT_EQ(std::static_pointer_cast<StringObject>(Label->GetValue())->m_value, "Ol\xc3\xa1");
    Label->SetValue(std::make_shared<StringObject>("Hello"));
    EXPECT_EQ(Avatar->Label.ToString(), FString(u"Hello"));

    const auto Title = Make(u"Title");
    // The length is given because the string has a zero byte in it and would otherwise end after
    // the a. Six bytes, 1 + 1 + 1 + 3 for the euro sign, become four characters, and the same six
    // go out again.
    Title->SetValue(std::make_shared<StringObject>(std::string("a\0b\xe2\x82\xac", 6)));
    EXPECT_EQ(Avatar->Title.Len(), 4);
    EXPECT_EQ(Avatar->Title[3], u'\u20ac');
    EXPECT_EQ(std::static_pointer_cast<StringObject>(Title->GetValue())->m_value,
              std::string("a\0b\xe2\x82\xac", 6));
}

TEST_F(UESyncPropertiesTest, WrongKindsAndNullsChangeNothing)
{
    struct Case
    {
        const char16_t* Property;
        std::shared_ptr<Object> Received;
    };
    // The rows are near misses: values that would fit after a conversion, such as a double for a
    // float or an Int8Number for Byte, are refused as well. Only the exact kind is written, and
    // null counts as a wrong kind.
    const Case Cases[] = {
        {u"F", std::make_shared<Int32Number>(5)},
        {u"F", std::make_shared<DoubleNumber>(5)},
        {u"Title", std::make_shared<Int32Number>(5)},
        {u"I8", std::make_shared<CharObject>('x')},
        {u"I8", std::make_shared<UInt8Number>(5)},
        {u"Byte", std::make_shared<UInt8Number>(5)},
        {u"Byte", std::make_shared<Int8Number>(5)},
        {u"Score", std::make_shared<Int64Number>(5)},
        {u"Score", std::make_shared<StringObject>("5")},
        {u"Mode", std::make_shared<Int32Number>(1)},
        {u"bNative", std::make_shared<Int32Number>(1)},
        {u"Door", std::make_shared<CharObject>('D')},
        {u"Ints", std::make_shared<Int32Number>(5)},
        {u"Score", nullptr},
        {u"Title", nullptr},
        {u"Ints", nullptr},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(ToUtf8(FString(C.Property)));
        // All fields are put back for each row and all are checked after it, so a write that lands
        // in a member other than the one named is seen too.
        Avatar->F = 1.5f;
        Avatar->Title = FString(u"kept");
        Avatar->I8 = 3;
        Avatar->Byte = 3;
        Avatar->Score = 3;
        Avatar->Mode = ESyncTestMode::Run;
        Avatar->bNative = false;
        Avatar->Door = FName(u"Gate");
        Avatar->Ints = {1, 2};
        const auto Property = Make(C.Property);
        // Read before the set, so the comparison below can tell whether the property's own answer
        // has changed, besides the engine memory.
        const auto Before = Property->GetValue();
        Property->SetValue(C.Received);
        EXPECT_EQ(Avatar->F, 1.5f);
        EXPECT_EQ(Avatar->Title, FString(u"kept"));
        EXPECT_EQ(Avatar->I8, 3);
        EXPECT_EQ(Avatar->Byte, 3);
        EXPECT_EQ(Avatar->Score, 3);
        EXPECT_EQ(Avatar->Mode, ESyncTestMode::Run);
        EXPECT_FALSE(Avatar->bNative);
        EXPECT_EQ(Avatar->Door, FName(u"Gate"));
        EXPECT_EQ(Avatar->Ints.Num(), 2);
        // Array values are left out of the Compare. For Ints the element count above is the check.
        if (Before->GetMetaClass()->GetClassId() != ObjectVectorObject::kClassId)
        {
            EXPECT_EQ(Property->GetValue()->Compare(*Before), 0);
        }
    }
}

TEST_F(UESyncPropertiesTest, CacheHoldsTheLastReadOrSetValue)
{
    Avatar->Score = 4;
    // Get and Set belong to the typed scalar property and not to the base that Make returns, hence
    // the cast.
    const auto Score = std::static_pointer_cast<UESyncScalarProperty<int>>(Make(u"Score"));
    const int* Address = &Score->Get();
    // Nothing in this test has called GetValue yet, so the cache is already filled when Make
    // returns.
    EXPECT_EQ(Score->Get(), 4);

    Avatar->Score = 5;
    // An engine-side write does not reach the cache by itself. Memory holds 5 while Get still says
    // 4, until GetValue reads the memory and refreshes what Get returns.
    EXPECT_EQ(Score->Get(), 4);
    EXPECT_EQ(std::static_pointer_cast<Int32Number>(Score->GetValue())->m_value, 5);
    EXPECT_EQ(Score->Get(), 5);

    Score->Set(6);
    EXPECT_EQ(Score->Get(), 6);
    EXPECT_EQ(Avatar->Score, 6);
    // Get returns a reference to storage that stays in place: neither the refresh nor the Set has
    // moved it.
    EXPECT_EQ(&Score->Get(), Address);
}

TEST_F(UESyncPropertiesTest, PropertyOfAGoneObjectAnswersItsCacheAndWritesNothing)
{
    // The values are assigned before the properties are made, because these are what the caches
    // must answer once the object is gone.
    Avatar->Score = 11;
    Avatar->Title = FString(u"before");
    Avatar->Ints = {1, 2, 3};
    const auto Score = Make(u"Score");
    const auto Title = Make(u"Title");
    const auto Ints = Make(u"Ints");
    // The value object itself is kept, since the last check compares pointers and not contents.
    const auto LastInts = Ints->GetValue();

    // A rooted object would survive the collection, so the root goes first. Avatar is cleared
    // because it would otherwise point at freed memory for the rest of the fixture's life.
    Avatar->RemoveFromRoot();
    Avatar->MarkAsGarbage();
    Avatar = nullptr;
    // Freed here: a read or write through the old address would be a use after free.
    CollectGarbage();

    EXPECT_EQ(std::static_pointer_cast<Int32Number>(Score->GetValue())->m_value, 11);
    EXPECT_EQ(std::static_pointer_cast<StringObject>(Title->GetValue())->m_value, "before");
    Score->SetValue(std::make_shared<Int32Number>(12));
    Title->SetValue(std::make_shared<StringObject>("after"));
    // The refused set must not enter the cache either: the answer stays 11 and does not become 12.
    EXPECT_EQ(std::static_pointer_cast<Int32Number>(Score->GetValue())->m_value, 11);
    EXPECT_EQ(std::static_pointer_cast<StringObject>(Title->GetValue())->m_value, "before");

    Ints->SetValue(std::make_shared<ObjectVectorObject>(ObjectVector{std::make_shared<Int32Number>(9)}));
    // Once its object is gone, the array property hands out the very value object of its last read
    // instead of building a new one.
    EXPECT_EQ(Ints->GetValue().get(), LastInts.get());
}

TEST_F(UESyncPropertiesTest, GarbageObjectIsGoneBeforeItsMemoryIs)
{
    const auto Score = Make(u"Score");
    Avatar->Score = 1;
    // No collection follows, so the memory is still there and the test may read Score through
    // Avatar. Being marked is already enough for the property to refuse the 2.
    Avatar->MarkAsGarbage();
    Score->SetValue(std::make_shared<Int32Number>(2));
    EXPECT_EQ(Avatar->Score, 1);
}

TEST_F(UESyncPropertiesTest, GroupsCarryValuesBetweenTwoMembersByName)
{
    // Rooted, so that a collection during the test cannot take it while the receiving group works
    // on it.
    auto* Remote = NewObject<UBP_Avatar_C>();
    Remote->AddToRoot();
    auto Sender = std::make_shared<FRecordingSyncGroup>();
    auto Receiver = std::make_shared<FRecordingSyncGroup>();
    for (const char16_t* Name : {u"Score", u"Byte", u"Title", u"Mode", u"Ints", u"Stats"})
    {
        // Both groups get the same members under the same names, so each value the sender writes
        // has a counterpart with an equal id on the receiver.
        UESyncPropertyUtils::AddUESyncProperty(Find(Name), Avatar, Sender);
        UESyncPropertyUtils::AddUESyncProperty(Find(Name), Remote, Receiver);
    }
    Avatar->Score = 42;
    // 250 crosses as the char -6 and has to arrive as 250 again.
    Avatar->Byte = 250;
    Avatar->Title = FString(u"Ada");
    Avatar->Mode = ESyncTestMode::Walk;
    Avatar->Ints = {4, 5};
    Avatar->Stats.Pos = FVector(1, 2, 3);
    Avatar->Stats.Samples = {0.5f};

    nolva::client::ingame::sync::PropertyMap Map;
    // The map is the only link between the two groups: Sync fills it from Avatar, and Apply writes
    // it into Remote and reports success.
    Sender->Sync(Map);
    EXPECT_TRUE(Receiver->Apply(Map));
    EXPECT_EQ(Remote->Score, 42);
    EXPECT_EQ(Remote->Byte, 250);
    EXPECT_EQ(Remote->Title, FString(u"Ada"));
    EXPECT_EQ(Remote->Mode, ESyncTestMode::Walk);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Remote->Ints, (TArray<int32>{4, 5}));
    EXPECT_EQ(Remote->Stats.Pos, FVector(1, 2, 3));
    EXPECT_EQ(Remote->Stats.Samples, (TArray<float>{0.5f}));
    Remote->RemoveFromRoot();
    Remote->MarkAsGarbage();
}

} // namespace
