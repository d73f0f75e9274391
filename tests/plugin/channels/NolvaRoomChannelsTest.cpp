// Room-server connections by channel against a development server in this process, pumped in the same loop
// as the headless game's ticks: connect, refusal of a taken channel, protocol names, disconnect and reconnect
// from the disconnect event, listener ids of a stopped facade, and callbacks of a stopped facade.
#include "NolvaNetworkFacade.h"

#include <memory>
#include <vector>

#include "client/ingame/network/NolvaClient.h"
#include "plugin/support/PluginTestWorld.h"

namespace
{

using namespace nolva::plugin::test;

class NolvaRoomChannelsTest : public FPluginTestWorld
{
protected:
    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        Facade = Initialize();
    }
    UNolvaNetworkFacade* InitializeFacade() { return Initialize(); }
    void Connect(int32 ChannelId, const TCHAR* Protocol = TEXT("TCP"))
    {
        const int32 Port = Server->GetRoomTcpPort();
        GetNetworkFacadeInstance()->ConnectToRoomServer(
            FString(TEXT("127.0.0.1")), Port, FString(Protocol), ChannelId,
            Probe->Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"), Probe->Failure());
    }

    UNolvaNetworkFacade* Facade = nullptr;
};

TEST_F(NolvaRoomChannelsTest, AChannelConnectsOnceAndATakenChannelIsRefusedAtOnce)
{
    ASSERT_NE(Facade, nullptr);
    Connect(7);
    Connect(7); // still connecting: taken only once registered
    ASSERT_TRUE(TickUntil([&] { return Probe->Channels.size() + Probe->Failures.size() == 2; }));
    EXPECT_EQ(Probe->Channels, std::vector<int32>{7});
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{{101, ENolvaErrorCategory::NolvaUESDK}}));
    EXPECT_TRUE(Facade->IsRoomServerConnected(7));
    EXPECT_FALSE(Facade->IsRoomServerConnected(8));
    EXPECT_EQ(Facade->GetRoomContext(7), nullptr);

    Connect(7); // registered: refused before anything is sent
    EXPECT_EQ(Probe->Failures.size(), 2u);
    EXPECT_EQ(Probe->Failures.back(), (Failure{101, ENolvaErrorCategory::NolvaUESDK}));
}

// Lower case and unknown names connect over TCP: the server's TCP port accepts them.
TEST_F(NolvaRoomChannelsTest, ProtocolNamesOtherThanTheThreeConnectOverTcp)
{
    ASSERT_NE(Facade, nullptr);
    const TCHAR* Names[] = {TEXT("TCP"), TEXT("udp"), TEXT("multiport"), TEXT(""), TEXT("Tcp ")};
    for (int32 Channel = 0; Channel < 5; ++Channel)
        Connect(Channel, Names[Channel]);
    ASSERT_TRUE(TickUntil([&] { return Probe->Channels.size() + Probe->Failures.size() == 5; }));
    EXPECT_EQ(Probe->Channels.size(), 5u);
    EXPECT_TRUE(Probe->Failures.empty());
}

// The closed connection leaves its channel before the disconnected listeners run, so a listener can connect
// the channel again from the event; the new connection is not taken for the closed one.
TEST_F(NolvaRoomChannelsTest, ADisconnectedListenerReconnectsTheChannel)
{
    ASSERT_NE(Facade, nullptr);
    Connect(3);
    ASSERT_TRUE(TickUntil([&] { return !Probe->Channels.empty(); }));
    std::vector<int32> Heard;
    Facade->AddRoomServerDisconnectedListener(
        [&](int32 Channel)
        {
            Heard.push_back(Channel);
            if (Heard.size() == 1)
                Connect(Channel);
        });
    Facade->DisconnectRoomServer(3);
    Facade->DisconnectRoomServer(4); // no connection: nothing
    ASSERT_TRUE(TickUntil([&] { return Probe->Channels.size() == 2 || !Probe->Failures.empty(); }));
    EXPECT_EQ(Heard, std::vector<int32>{3});
    EXPECT_TRUE(Probe->Failures.empty());
    EXPECT_TRUE(Facade->IsRoomServerConnected(3));
    TickFrames(20);
    EXPECT_EQ(Heard, std::vector<int32>{3});
    EXPECT_TRUE(Facade->IsRoomServerConnected(3));
}

// An id from a stopped facade, removed through the facade now registered, leaves that facade's listener.
TEST_F(NolvaRoomChannelsTest, RemovingAListenerIdOfAnEarlierFacadeDoesNothing)
{
    ASSERT_NE(Facade, nullptr);
    const int64 OldId = Facade->AddRoomServerDisconnectedListener([](int32) {});
    const int64 OldOpenId = Facade->AddRoomContextOpenListener([](int32, const auto&) {});
    Library::StopNolvaNetwork(Game->GetWorld());
    UNolvaNetworkFacade* Next = InitializeFacade();
    ASSERT_NE(Next, nullptr);
    std::vector<int32> Heard;
    Next->AddRoomServerDisconnectedListener([&](int32 Channel) { Heard.push_back(Channel); });
    Next->AddRoomContextOpenListener([](int32, const auto&) {});
    Next->RemoveRoomServerDisconnectedListener(OldId);
    Next->RemoveRoomContextOpenListener(OldOpenId);

    Connect(1);
    ASSERT_TRUE(TickUntil([&] { return !Probe->Channels.empty(); }));
    Next->DisconnectRoomServer(1);
    ASSERT_TRUE(TickUntil([&] { return !Heard.empty(); }));
    EXPECT_EQ(Heard, std::vector<int32>{1});
}

// A connect that completes after the stop runs no delegate and registers nothing with the new facade.
TEST_F(NolvaRoomChannelsTest, ACompletionAfterAStopRunsNoDelegate)
{
    ASSERT_NE(Facade, nullptr);
    Connect(5);
    const std::shared_ptr<nolva::client::ingame::network::NolvaClient> Old = Facade->GetClient();
    Library::StopNolvaNetwork(Game->GetWorld());
    UNolvaNetworkFacade* Next = InitializeFacade();
    ASSERT_NE(Next, nullptr);
    TickUntil([&] { return false; }, 200);
    for (int I = 0; I < 200; ++I)
    {
        Old->Poll(); // the old client still completes its connect
        Server->Process();
    }
    EXPECT_TRUE(Probe->Channels.empty());
    EXPECT_TRUE(Probe->Failures.empty());
    EXPECT_FALSE(Next->IsRoomServerConnected(5));
    EXPECT_FALSE(Facade->IsRoomServerConnected(5));
}

} // namespace
