// The room-server connection functions of the Blueprint library: nothing before initialisation, the
// facade's answers after it, and the owned-replicator rule's two cases that need no replicator (an actor
// without one, a world context that is no actor) going ahead.
#include "GameFramework/Actor.h"
#include "Library/NolvaOwnedReplicatorRule.h"
#include "NolvaBlueprintFunctionLibrary.h"
#include "plugin/support/PluginTestWorld.h"
#include "plugin/support/ReflectedNames.h"

#include <string>
#include <vector>

namespace
{

using namespace nolva::plugin::test;

class NolvaLibraryRoomServerConnectionsTest : public FPluginTestWorld
{
protected:
    // Success is recorded by the probe as OnChannel. The answer of an accepted connect comes in
    // later frames, so callers have to tick before they look for it.
    void Connect(const UObject* Context, int32 ChannelId)
    {
        Library::ConnectToRoomServer(
            Context, FString(TEXT("127.0.0.1")), Server->GetRoomTcpPort(), FString(TEXT("TCP")), ChannelId,
            Probe->Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"), Probe->Failure());
    }
};

// Blueprint assets bind by name: each function callable (none pure), its pins in order.
TEST(NolvaLibraryPinsTest, LifecycleAndConnectionFunctionsAreCallableWithTheirPinNames)
{
    struct Case
    {
        const char* function;
        std::vector<std::string> pins;
    };
    // A function with a result lists ReturnValue as its last pin. Renaming or reordering a
    // parameter in the library has to show up as a failure here.
    const Case Cases[] = {
        {"InitializeNolvaNetwork", {"WorldContextObject", "applicationId"}},
        {"InitializeNolvaNetworkWithHttpAccessToken", {"WorldContextObject", "applicationId", "accessToken"}},
        {"IsInitialized", {"WorldContextObject", "ReturnValue"}},
        {"StopNolvaNetwork", {"WorldContextObject"}},
        {"ConnectToRoomServer",
         {"WorldContextObject", "host", "port", "protocol", "channelId", "successCallback",
          "failureCallback"}},
        {"DisconnectRoomServer", {"WorldContextObject", "channelId"}},
        {"IsRoomServerConnected", {"WorldContextObject", "channelId", "ReturnValue"}},
    };
    for (const Case& c : Cases)
    {
        ExpectCallableLibraryFunction(c.function, c.pins);
    }
}

TEST_F(NolvaLibraryRoomServerConnectionsTest, BeforeInitialisationNothingIsConnectedOrReported)
{
    // Initialize is deliberately not called in this test, so the library has no facade to pass
    // these calls to.
    Connect(World(), 1);
    Library::DisconnectRoomServer(World(), 1);
    EXPECT_FALSE(Library::IsRoomServerConnected(World(), 1));
    // Gives a late callback or connection 30 frames to appear before its absence is checked.
    TickFrames(30);
    EXPECT_TRUE(Probe->Calls.empty());
    EXPECT_EQ(Server->GetConnectionCount(), 0u);
}

TEST_F(NolvaLibraryRoomServerConnectionsTest, ContextsThatAreNoActorOrAnActorWithoutReplicatorConnect)
{
    ASSERT_NE(Initialize(), nullptr);
    AActor* Plain = World()->SpawnActor<AActor>();
    ASSERT_NE(Plain, nullptr);
    // The rule answers false for all three, null included, so it holds none of these contexts
    // back.
    EXPECT_FALSE(StandsForAnotherMembersObject(Plain));
    EXPECT_FALSE(StandsForAnotherMembersObject(World()));
    EXPECT_FALSE(StandsForAnotherMembersObject(nullptr));

    Connect(World(), 1);
    Connect(Plain, 2);
    ASSERT_TRUE(TickUntilAnswers(2));
    EXPECT_EQ(Probe->Calls, (std::vector<std::string>{"OnChannel", "OnChannel"}));
    // The channels are asked for crosswise: 1 was connected through the world and 2 through the
    // actor, so both contexts must reach the same facade.
    EXPECT_TRUE(Library::IsRoomServerConnected(Plain, 1));
    EXPECT_TRUE(Library::IsRoomServerConnected(World(), 2));
    EXPECT_FALSE(Library::IsRoomServerConnected(World(), 3));

    Connect(World(), 2); // taken: refused at once
    // No frame is ticked between the connect and this check, so the failure must have been
    // reported inside the call.
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{{101, ENolvaErrorCategory::NolvaUESDK}}));

    Library::DisconnectRoomServer(World(), 2);
    // The disconnect may need some frames to take effect, hence the wait. Channel 1 then shows
    // that the other connection was left alone.
    ASSERT_TRUE(TickUntil([&] { return !Library::IsRoomServerConnected(World(), 2); }));
    EXPECT_TRUE(Library::IsRoomServerConnected(World(), 1));
}

} // namespace
