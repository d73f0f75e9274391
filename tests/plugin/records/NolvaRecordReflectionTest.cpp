// What Blueprint content sees of the plugin's structs: each named without its F, its fields in declaration
// order and read-only, and nothing of the kit model or of the network id's number.
#include "Records/MessageStatistics.h"
#include "Records/NolvaNodeRecords.h"
#include "Records/NolvaRoomRecords.h"
#include "Records/NolvaRpcContext.h"
#include "Values/NolvaNetworkId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/support/ReflectedNames.h"

namespace
{

using namespace nolva::plugin::test;

// Every field Blueprint-read-only.
bool AllReadOnly(UScriptStruct* Struct)
{
    // Visits every reflected field and stops at the first that lacks either flag; both are
    // required, so a field that is visible but writable fails.
    for (TFieldIterator<FProperty> It(Struct); It; ++It)
        if (!It->HasAllPropertyFlags(CPF_BlueprintVisible | CPF_BlueprintReadOnly))
            return false;
    // Also reached for a struct with no fields. The caller's comparison of names catches that
    // case, as none of its expected lists is empty.
    return true;
}

// Each record's property map comes last.
std::vector<std::string> WithProperties(std::vector<std::string> Names)
{
    // Names is a copy, so the caller's list stays as it was.
    Names.push_back("Properties");
    return Names;
}

TEST(NolvaRecordReflectionTest, EachStructShowsItsFieldsReadOnlyInOrder)
{
    const std::vector<std::string> Keys = {"Key1", "Key2", "Key3", "Key4",     "Key5",
                                           "Key6", "Key7", "Key8", "StringKey"};
    // Appends B to a copy of A, which lets both room structs reuse the one list of search keys at
    // the same place in their order.
    auto Join = [](std::vector<std::string> A, const std::vector<std::string>& B)
    {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    struct Case
    {
        UScriptStruct* type;
        const char* name;
        std::vector<std::string> fields;
    };
    const Case Cases[] = {
        {FNolvaRoom::StaticStruct(), "NolvaRoom",
         WithProperties(
             Join({"Id", "Capacity", "MemberCount", "IsJoinable", "State", "Name", "Password"}, Keys))},
        {FNolvaRoomMember::StaticStruct(), "NolvaRoomMember", WithProperties({"Id", "RoomId", "Name"})},
        {FNolvaNode::StaticStruct(), "NolvaNode", WithProperties({"Id", "Host", "Port", "Protocol", "Type"})},
        {FNolvaNodeRoom::StaticStruct(), "NolvaNodeRoom",
         WithProperties(Join({"Id", "RoomId", "Capacity", "MemberCount", "IsPasswordProtected", "IsJoinable",
                              "State", "Name"},
                             Keys))},
        {FNolvaNodeRoomInfo::StaticStruct(), "NolvaNodeRoomInfo", {"Node", "NodeRoom"}},
        {FNolvaNetworkId::StaticStruct(), "NolvaNetworkId", {"StringId"}},
        {FNolvaRpcContext::StaticStruct(), "NolvaRpcContext", {"SenderMemberId", "RoomId"}},
        {FMessageStatistics::StaticStruct(),
         "MessageStatistics",
         {"name", "id", "sentCount", "receivedCount", "bytesSent", "bytesReceived"}},
    };
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(c.name);
        // Ends the test here, because the checks below dereference the pointer.
        ASSERT_NE(c.type, nullptr);
        // The converted text lives only until the end of the full expression, so it is copied into
        // a std::string at once.
        EXPECT_EQ(std::string(TCHAR_TO_UTF8(*c.type->GetName())), c.name);
        // Compares whole lists, so an extra, missing or reordered field fails. Only the expected
        // names go through Lower, so ReflectedNames must already return them in that form.
        EXPECT_EQ(ReflectedNames(c.type), Lower(c.fields));
        EXPECT_TRUE(AllReadOnly(c.type));
    }
}

// A default struct made through reflection holds the documented defaults, as one Blueprint content makes.
TEST(NolvaRecordReflectionTest, ReflectedDefaultsAreTheStructDefaults)
{
    UScriptStruct* Room = FNolvaRoom::StaticStruct();
    // Reflection allocates and walks instances by this size; a smaller value than sizeof would let
    // the native constructor write past the storage.
    EXPECT_EQ(Room->GetStructureSize(), static_cast<int32>(sizeof(FNolvaRoom)));
    const FNolvaRoom Default;
    // CastField gives null both for a field that isn't found and for one that isn't a bool, so the
    // assertion below covers both.
    const FBoolProperty* Joinable =
        CastField<FBoolProperty>(Room->FindPropertyByName(FName(TEXT("IsJoinable"))));
    ASSERT_NE(Joinable, nullptr);
    // Reads through the reflected offset from a natively built struct, which tests the offset and
    // the default value together.
    EXPECT_TRUE(Joinable->GetPropertyValue_InContainer(&Default));

    const FNolvaNetworkId None;
    // The default id is -1 in both forms. StringId is the decimal text of the number, sign
    // included: 7 gives "7" and -5 gives "-5".
    EXPECT_EQ(None.NumericId, -1);
    EXPECT_EQ(None.StringId, FString(u"-1"));
    EXPECT_EQ(FNolvaNetworkId(7).StringId, FString(u"7"));
    EXPECT_EQ(FNolvaNetworkId(-5).StringId, FString(u"-5"));
    const FNolvaRpcContext Context;
    EXPECT_EQ(Context.SenderMemberId, 0);
    EXPECT_EQ(Context.RoomId, 0);
}

} // namespace
