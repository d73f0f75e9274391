/*
 * Checks how failures reach a Blueprint delegate as an error code and a category. Each fixture
 * test gets a fresh probe object with a delegate bound to its function by name; the report helpers
 * run that delegate and the probe keeps the calls in order for comparison. Further cases cover
 * delegates that have nothing to run, among them one whose object has been collected, and the
 * reflected form of the category enum. The probe has to be registered with the reflection system
 * for the binding by name to work.
 */
#include "NolvaFailureReporting.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "nolva/platform/engine/GarbageCollection.h"
#include "nolva/platform/engine/Reflection.h"

using nolva::client::core::error::ErrorCategory;

// Records each failure delegate call, as a Blueprint function bound by name would.
class UFailureProbe : public UObject
{
    GENERATED_BODY()
public:
    void OnFailure(int32 ErrorCode, ENolvaErrorCategory ErrorCategory)
    {
        Calls.emplace_back(ErrorCode, ErrorCategory);
    }
    std::vector<std::pair<int32, ENolvaErrorCategory>> Calls;
};

// Registers the function under the name that the fixture binds. Without this entry the delegate
// would find nothing to call, and the probe would record nothing.
IMPLEMENT_NOLVA_CLASS(
    UFailureProbe, UObject, "/Script/NolvaSDKTest",
    [](auto& C) {
        C.Function(TEXT("OnFailure"), &UFailureProbe::OnFailure, {TEXT("ErrorCode"), TEXT("ErrorCategory")});
    })

namespace
{

using nolva::client::ingame::network::ContextualFailureEventArgs;
using nolva::client::ingame::network::RequestFailedEventArgs;
using nolva::client::ingame::network::ServerConnectFailedEventArgs;
using Call = std::pair<int32, ENolvaErrorCategory>;

// Stands in for the object that failed; it is empty because the tests use it only as a template
// argument.
struct FFailedThing
{
};

class NolvaFailureReportingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The probe must exist before the delegate is bound, since the binding refers to this
        // object.
        Probe = NewObject<UFailureProbe>();
        OnFailure.BindUFunction(Probe, FName(u"OnFailure"));
    }
    // Destroys the engine objects after each test, so that no probe lives on into the next one.
    void TearDown() override { nolva::platform::engine::DestroyAllObjects(); }

    UFailureProbe* Probe = nullptr;
    FNolvaErrorCodeFailureDelegate OnFailure;
};

TEST_F(NolvaFailureReportingTest, KitFailuresKeepTheirCodeAndMapTheirCategory)
{
    // Only 0 and 1 have a category of their own. The other values, including the unlisted 7 and
    // -1, fall back to External, so a category added to the kit later still gets reported.
    const struct Case
    {
        int32 KitCategory;
        ENolvaErrorCategory Expected;
    } Cases[] = {{0, ENolvaErrorCategory::NolvaNet},
                 {1, ENolvaErrorCategory::NolvaClient},
                 {2, ENolvaErrorCategory::External},
                 {7, ENolvaErrorCategory::External},
                 {-1, ENolvaErrorCategory::External}};
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.KitCategory);
        const auto Kit = static_cast<ErrorCategory>(C.KitCategory);
        EXPECT_EQ(ToNolvaErrorCategory(Kit), C.Expected);
        // Cleared so that each case compares just its own three calls.
        Probe->Calls.clear();
        // The three argument types go through the same helper name, and each must keep its code
        // unchanged: 5002, 1004 and 9.
        ReportKitFailure(OnFailure, ContextualFailureEventArgs<FFailedThing>(nullptr, 5002, Kit));
        ReportKitFailure(OnFailure, ServerConnectFailedEventArgs{1004, Kit});
        ReportKitFailure(OnFailure, RequestFailedEventArgs{9, Kit});
        const std::vector<Call> Expected = {{5002, C.Expected}, {1004, C.Expected}, {9, C.Expected}};
        EXPECT_EQ(Probe->Calls, Expected);
    }
}

TEST_F(NolvaFailureReportingTest, PluginCodesAndTheNodeCountCarryTheirOwnCategory)
{
    for (const int32 Code :
         {NolvaPluginError::MasterServerAlreadyConnected, NolvaPluginError::NoMasterServerConnection,
          NolvaPluginError::RoomServerConnectionTaken, NolvaPluginError::NoConnectedRoomServer,
          NolvaPluginError::RoomContextTaken, NolvaPluginError::NoRoomContext})
        ReportPluginFailure(OnFailure, Code);
    // The node count itself travels as the error code, here 4, and is reported under the client
    // category, not the plugin's.
    ReportNodeCountFailure(OnFailure, 4);
    // The numbers are spelled out instead of the constants, so that changing a code that
    // Blueprints may compare against fails this test.
    const std::vector<Call> Expected = {
        {1, ENolvaErrorCategory::NolvaUESDK},   {2, ENolvaErrorCategory::NolvaUESDK},
        {101, ENolvaErrorCategory::NolvaUESDK}, {102, ENolvaErrorCategory::NolvaUESDK},
        {201, ENolvaErrorCategory::NolvaUESDK}, {202, ENolvaErrorCategory::NolvaUESDK},
        {4, ENolvaErrorCategory::NolvaClient}};
    EXPECT_EQ(Probe->Calls, Expected);
}

TEST_F(NolvaFailureReportingTest, OnlyABoundDelegateRuns)
{
    EXPECT_TRUE(OnFailure.ExecuteIfBound(3, ENolvaErrorCategory::External));
    EXPECT_EQ(Probe->Calls.size(), 1u);

    // Three ways to have nothing to run: never bound, bound to a function the class does not have,
    // and bound with no name. Each must report false, and the helper must cope with it too.
    FNolvaErrorCodeFailureDelegate Unbound;
    FNolvaErrorCodeFailureDelegate NoSuchFunction;
    NoSuchFunction.BindUFunction(Probe, FName(u"OnSomethingElse"));
    FNolvaErrorCodeFailureDelegate NoName;
    NoName.BindUFunction(Probe, NAME_None);
    for (const FNolvaErrorCodeFailureDelegate* Delegate : {&Unbound, &NoSuchFunction, &NoName})
    {
        EXPECT_FALSE(Delegate->ExecuteIfBound(3, ENolvaErrorCategory::External));
        ReportPluginFailure(*Delegate, 202);
    }
    // Still the one call from the bound delegate, so none of the three reached the probe.
    EXPECT_EQ(Probe->Calls.size(), 1u);

    // Copied into a completion, then its object goes: marked as garbage, then collected.
    const FNolvaErrorCodeFailureDelegate Copy = OnFailure;
    // Marking alone must stop the delegate, before any collection has run.
    Probe->MarkAsGarbage();
    EXPECT_FALSE(Copy.ExecuteIfBound(3, ENolvaErrorCategory::External));
    // From here on Probe must not be read, so only the delegate's return value is checked.
    CollectGarbage();
    EXPECT_FALSE(Copy.ExecuteIfBound(3, ENolvaErrorCategory::External));
    ReportKitFailure(Copy, ServerConnectFailedEventArgs{1004, ErrorCategory::Network});
}

TEST_F(NolvaFailureReportingTest, TheCategoryIsAReflectedByteEnumOfThePackage)
{
    static_assert(std::is_same_v<std::underlying_type_t<ENolvaErrorCategory>, uint8>);
    UEnum* Enum = StaticEnum<ENolvaErrorCategory>();
    ASSERT_NE(Enum, nullptr);
    EXPECT_EQ(StaticLoadObject(UEnum::StaticClass(), nullptr, u"/Script/NolvaSDK.ENolvaErrorCategory"),
              Enum); // enums keep their prefix
    ASSERT_EQ(Enum->NumEnums(), 4);
    const struct Case
    {
        const TCHAR* Name;
        int64 Value;
    } Cases[] = {{u"NolvaNet", 0}, {u"NolvaClient", 1}, {u"External", 2}, {u"NolvaUESDK", 3}};
    // Checks index, name and value together, so reordering or renaming an enumerator is noticed
    // even if the count stays at four.
    for (int32 I = 0; I < 4; ++I)
    {
        EXPECT_EQ(Enum->GetNameByIndex(I).ToString(), FString(Cases[I].Name));
        EXPECT_EQ(Enum->GetValueByIndex(I), Cases[I].Value);
    }
    const std::array<const TCHAR*, 2> Expected = {u"ErrorCode", u"ErrorCategory"};
    // The delegate's parameter names are compared in order and match those the probe's function is
    // registered with.
    EXPECT_EQ(FString(FNolvaErrorCodeFailureDelegate::ParamNames[0]), FString(Expected[0]));
    EXPECT_EQ(FString(FNolvaErrorCodeFailureDelegate::ParamNames[1]), FString(Expected[1]));
}

} // namespace
