// What the node-room tests share: a facade initialised through the library, a probe for the node searches,
// a plain kit member that makes rooms on a listener of the server, and frames that pump all of them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "NodeRoomProbe.h"
#include "NolvaNetworkFacade.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "net/message/ProcessorFactory.h"
#include "plugin/support/KitClientWorld.h"

namespace nolva::plugin::test
{

namespace network = nolva::client::ingame::network;

inline constexpr int Tcp = nolva::net::message::kProtocolTcp;
inline constexpr int Udp = nolva::net::message::kProtocolReliableUdp;
inline constexpr int MultiPort = nolva::net::message::kProtocolMultiPort;
inline const FString Loopback(TEXT("127.0.0.1"));

// Sdk and Client build the expected failure as a whole, so a comparison checks the category along
// with the code: Sdk(2) does not equal Client(2).
inline Failure Sdk(int32 Code) { return {Code, ENolvaErrorCategory::NolvaUESDK}; }
inline Failure Client(int32 Code) { return {Code, ENolvaErrorCategory::NolvaClient}; }

class FNodeRoomTestWorld : public FKitClientWorld
{
protected:
    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        // Set before the facade is initialised, so the count covers its messages from the start.
        // Tests compare Messages before and after a call to show that nothing was sent.
        Server->SetMessageObserver([this](const auto&, const auto&) { ++Messages; });
        Found = NewObject<UNolvaNodeRoomProbe>(GetTransientPackage());
        // Found is a plain pointer the garbage collector does not see; rooting the probe keeps it
        // alive.
        Found->AddToRoot();
        Facade = InitializeFacade();
        ASSERT_NE(Facade, nullptr);
    }
    void TearDown() override
    {
        // The kit member's connection and client are released before the base takes down the rest
        // of the world.
        HostConnection.reset();
        HostClient.reset();
        FPluginTestWorld::TearDown();
    }
    // SetUp calls this once the probe exists; a derived fixture overrides it to initialise the
    // facade another way.
    virtual UNolvaNetworkFacade* InitializeFacade() { return Initialize(); }

    void PollKitClients() override
    {
        if (HostClient)
            HostClient->Poll();
    }

    void ConnectMaster()
    {
        // Answers are counted over the whole test, so the wait is for one more than before. A
        // failure is an answer too, which is why the last call is checked to be "OnDone".
        const size_t Before = Probe->Answers();
        Library::ConnectToMasterServer(World(), Loopback, Server->GetMasterPort(),
                                       Probe->Bind<FNolvaMasterServerConnectedDelegate>("OnDone"),
                                       Probe->Failure());
        ASSERT_TRUE(PumpAnswers(Before + 1));
        ASSERT_EQ(Probe->Calls.back(), "OnDone");
    }

    // A room made by a plain kit member on the server's listener of that protocol.
    std::shared_ptr<network::RoomContext> HostRoom(int Protocol,
                                                   nolva::client::core::util::PropertyMap Properties = {})
    {
        // The fixture holds one kit client and one connection: a second call replaces both, while
        // HostRooms goes on holding the earlier room's context.
        HostClient = network::NolvaClient::Create(ApplicationId);
        std::shared_ptr<network::RoomContext> Room;
        HostConnection = ConnectKitClient(HostClient, Protocol);
        if (HostConnection)
            HostConnection->CreateRoom(
                Properties, {}, false, [&](std::shared_ptr<network::RoomContext> C) { Room = std::move(C); },
                nullptr, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so on a timeout this
        // records the failure and returns null; callers check for that.
        EXPECT_TRUE(PumpUntil([&] { return Room != nullptr; }));
        HostRooms.push_back(Room);
        return Room;
    }

    FNolvaNodeRoomSearchDelegate NodeRoomsFound()
    {
        return Found->Bind<FNolvaNodeRoomSearchDelegate>("OnNodeRooms");
    }
    TArray<FNolvaNodeRoomInfo> SearchNodeRooms(const FNolvaCondition& Condition = {})
    {
        const size_t Before = Found->NodeRooms.size();
        Library::SearchNodeRoom(World(), 10, 0, Condition, {}, NodeRoomsFound(), Probe->Failure());
        EXPECT_TRUE(PumpUntil([&] { return Found->NodeRooms.size() > Before; }));
        // Calling back() on an empty vector is undefined, so the size is tested again after a
        // timeout. An empty array therefore means no match, or a timeout already recorded as a
        // failure.
        return Found->NodeRooms.size() > Before ? Found->NodeRooms.back() : TArray<FNolvaNodeRoomInfo>();
    }

    FNolvaRoomContextOpenDelegate Opened() { return Probe->Bind<FNolvaRoomContextOpenDelegate>("OnChannel"); }
    // Null when the channel has no room context, and also when the context's weak reference to its
    // connection has expired.
    std::shared_ptr<network::RoomServerConnection> ChannelConnection(int32 Channel)
    {
        const auto Context = Facade->GetRoomContext(Channel);
        return Context ? Context->GetServerConnection().lock() : nullptr;
    }

    UNolvaNodeRoomProbe* Found = nullptr;
    UNolvaNetworkFacade* Facade = nullptr;
    int Messages = 0;
    std::shared_ptr<network::NolvaClient> HostClient;
    std::shared_ptr<network::RoomServerConnection> HostConnection;
    std::vector<std::shared_ptr<network::RoomContext>> HostRooms;
};

} // namespace nolva::plugin::test
