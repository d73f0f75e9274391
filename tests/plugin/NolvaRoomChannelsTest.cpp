// Room-server connections by channel against a development server in this process, pumped in the same loop
// as the headless game's ticks: connect, refusal of a taken channel, protocol names, disconnect and reconnect
// from the disconnect event, listener ids of a stopped facade, and callbacks of a stopped facade.
#include "NolvaNetworkFacade.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "NolvaBlueprintFunctionLibrary.h"
#include "client/ingame/network/NolvaClient.h"
#include "devserver/DevServer.h"
#include "platform/engine/EngineTestSupport.h"

UCLASS()
class UChannelProbe : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnConnected(int32 ChannelId) { Connected.push_back(ChannelId); }
    UFUNCTION()
    void OnFailure(int32 ErrorCode, ENolvaErrorCategory Category)
    {
        Failures.emplace_back(ErrorCode, Category);
    }

    std::vector<int32> Connected;
    std::vector<std::pair<int32, ENolvaErrorCategory>> Failures;
};

IMPLEMENT_NOLVA_CLASS(
    UChannelProbe, UObject, "/Script/NolvaSDKTest",
    [](auto& C)
    {
        C.Function(TEXT("OnConnected"), &UChannelProbe::OnConnected, {TEXT("ChannelId")});
        C.Function(TEXT("OnFailure"), &UChannelProbe::OnFailure, {TEXT("ErrorCode"), TEXT("ErrorCategory")});
    })

namespace
{

using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::test::FTestProject;
using Library = UNolvaBlueprintFunctionLibrary;
using Failure = std::pair<int32, ENolvaErrorCategory>;

class NolvaRoomChannelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nolva::devserver::DevServerConfig Config;
        Config.m_applicationIds = {"channels-app"};
        Server = nolva::devserver::DevServer::Create(std::move(Config));
        ASSERT_TRUE(Server->Start());
        Game.emplace(Project.Dir());
        Game->StartWorld();
        Probe = NewObject<UChannelProbe>(GetTransientPackage());
        Probe->AddToRoot();
        Facade = InitializeFacade();
    }
    void TearDown() override
    {
        Game.reset();
        Server->Stop();
    }

    UNolvaNetworkFacade* InitializeFacade()
    {
        Library::InitializeNolvaNetwork(Game->GetWorld(), FString(TEXT("channels-app")));
        return GetNetworkFacadeInstance();
    }
    void Connect(int32 ChannelId, const TCHAR* Protocol = TEXT("TCP"))
    {
        FNolvaRoomServerConnectedDelegate OnConnected;
        OnConnected.BindUFunction(Probe, FName(TEXT("OnConnected")));
        FNolvaErrorCodeFailureDelegate OnFailure;
        OnFailure.BindUFunction(Probe, FName(TEXT("OnFailure")));
        const int32 Port = Server->GetRoomTcpPort();
        GetNetworkFacadeInstance()->ConnectToRoomServer(FString(TEXT("127.0.0.1")), Port, FString(Protocol),
                                                        ChannelId, OnConnected, OnFailure);
    }
    // One frame: the world's tick (and with it the pump), then the server.
    bool TickUntil(const std::function<bool()>& Done, int Frames = 5000)
    {
        for (int Frame = 0; Frame < Frames; ++Frame)
        {
            if (Done())
                return true;
            Game->Tick(0.01f);
            Server->Process();
        }
        return Done();
    }
    void TickFrames(int Frames)
    {
        TickUntil([] { return false; }, Frames);
    }

    FTestProject Project;
    std::shared_ptr<nolva::devserver::DevServer> Server;
    std::optional<FHeadlessGame> Game;
    UChannelProbe* Probe = nullptr;
    UNolvaNetworkFacade* Facade = nullptr;
};

TEST_F(NolvaRoomChannelsTest, AChannelConnectsOnceAndATakenChannelIsRefusedAtOnce)
{
    ASSERT_NE(Facade, nullptr);
    Connect(7);
    Connect(7); // still connecting: taken only once registered
    ASSERT_TRUE(TickUntil([&] { return Probe->Connected.size() + Probe->Failures.size() == 2; }));
    EXPECT_EQ(Probe->Connected, std::vector<int32>{7});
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
    ASSERT_TRUE(TickUntil([&] { return Probe->Connected.size() + Probe->Failures.size() == 5; }));
    EXPECT_EQ(Probe->Connected.size(), 5u);
    EXPECT_TRUE(Probe->Failures.empty());
}

// The closed connection leaves its channel before the disconnected listeners run, so a listener can connect
// the channel again from the event; the new connection is not taken for the closed one.
TEST_F(NolvaRoomChannelsTest, ADisconnectedListenerReconnectsTheChannel)
{
    ASSERT_NE(Facade, nullptr);
    Connect(3);
    ASSERT_TRUE(TickUntil([&] { return !Probe->Connected.empty(); }));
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
    ASSERT_TRUE(TickUntil([&] { return Probe->Connected.size() == 2 || !Probe->Failures.empty(); }));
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
    ASSERT_TRUE(TickUntil([&] { return !Probe->Connected.empty(); }));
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
    EXPECT_TRUE(Probe->Connected.empty());
    EXPECT_TRUE(Probe->Failures.empty());
    EXPECT_FALSE(Next->IsRoomServerConnected(5));
    EXPECT_FALSE(Facade->IsRoomServerConnected(5));
}

} // namespace
