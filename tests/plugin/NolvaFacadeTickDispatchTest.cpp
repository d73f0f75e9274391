// The pump as the development server counts it: one poll per world tick however often the world reports its
// actors initialised, and no binding left on the world once the facade stops.
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"

#include "client/core/time/message/SyncTimeMessage.h"
#include "devserver/ConnectionTally.h"
#include "plugin/support/RelayRoomWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::client::core::time::message::SyncTimeMessage;

class NolvaFacadeTickDispatchTest : public FRelayRoomWorld
{
protected:
    int64 SyncRequestsAtServer() const { return FacadeSide->GetTally().GetRequestCount<SyncTimeMessage>(); }
};

// With a period of 0 the room's clock asks at every poll, so the server's count of its requests is the
// number of polls: late world-initialised events must not bind the world a second time.
TEST_F(NolvaFacadeTickDispatchTest, LateWorldInitialisedEventsLeaveOnePollPerTick)
{
    OpenRoom();
    Game->NotifyActorsInitialized();
    Game->NotifyActorsInitialized();
    const int64 Before = SyncRequestsAtServer();
    Library::SetSyncTimePeriod(World(), Channel, 0);
    constexpr int Ticks = 25;
    for (int Tick = 0; Tick < Ticks; ++Tick)
    {
        Game->Tick(0.01f);
        Server->Process();
        Peer->Poll();
    }
    // Nothing falls due any more; what was sent arrives.
    Library::SetSyncTimePeriod(World(), Channel, 1000000);
    EXPECT_TRUE(PumpUntil([&] { return SyncRequestsAtServer() - Before >= Ticks; }));
    PumpFrames(20);
    EXPECT_EQ(SyncRequestsAtServer() - Before, Ticks);
}

class NolvaFacadeStopUnbindsTest : public FPluginTestWorld
{
};

// A stopped facade polls nothing; its binding would still cost each tick of the world a call.
TEST_F(NolvaFacadeStopUnbindsTest, AStopLeavesNoBindingOnTheWorldsTickDispatch)
{
    UNolvaNetworkFacade* Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    Game->NotifyActorsInitialized();
    EXPECT_TRUE(World()->OnTickDispatch().IsBoundToObject(Facade));
    Library::StopNolvaNetwork(World());
    EXPECT_FALSE(World()->OnTickDispatch().IsBoundToObject(Facade));
    TickFrames(3);

    // A new facade binds the same world again.
    UNolvaNetworkFacade* Next = Initialize();
    ASSERT_NE(Next, nullptr);
    EXPECT_TRUE(World()->OnTickDispatch().IsBoundToObject(Next));
    EXPECT_FALSE(World()->OnTickDispatch().IsBoundToObject(Facade));
}

} // namespace
