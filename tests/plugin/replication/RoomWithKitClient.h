// A room the facade's member makes on a channel, registered with the facade as the channel's connection and
// context, and a plain kit client of this process that joins it as the other member. Pump ticks the world
// and the server and polls the kit client.
#pragma once

#include <functional>
#include <memory>

#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "plugin/support/PluginTestWorld.h"

namespace nolva::plugin::test
{

class FRoomWithKitClient : public FPluginTestWorld
{
protected:
    using FRoomContextPtr = std::shared_ptr<nolva::client::ingame::network::RoomContext>;
    using FConnectionPtr = std::shared_ptr<nolva::client::ingame::network::RoomServerConnection>;

    void TearDown() override
    {
        OtherContext.reset();
        OtherConnection.reset();
        Connection.reset();
        Other.reset();
        FPluginTestWorld::TearDown();
    }

    bool Pump(const std::function<bool()>& Done)
    {
        return TickUntil(
            [&]
            {
                if (Other)
                    Other->Poll();
                return Done();
            });
    }
    FConnectionPtr Connect(nolva::client::ingame::network::NolvaClient& Client)
    {
        FConnectionPtr Made;
        Client.ConnectRoomServer(
            "127.0.0.1", Server->GetRoomTcpPort(), 0,
            [&](nolva::client::ingame::network::RoomServerConnectEventArgs Args)
            { Made = Args.m_connection; },
            [](nolva::client::ingame::network::ServerConnectFailedEventArgs) {});
        EXPECT_TRUE(Pump([&] { return Made != nullptr; }));
        return Made;
    }
    // Initialises the facade when it is not yet; OnJoined runs in the kit client's join callback, before
    // any replica of the room reaches it.
    void Meet(int32 ChannelId, bool bDeferInstantiation,
              const std::function<void(const FRoomContextPtr&)>& OnJoined = {})
    {
        if (Facade == nullptr)
            Facade = Initialize();
        ASSERT_NE(Facade, nullptr);
        Connection = Connect(*Facade->GetClient());
        ASSERT_NE(Connection, nullptr);
        ASSERT_TRUE(Facade->TryAddRoomConnection(ChannelId, Connection));
        FRoomContextPtr Context;
        Connection->CreateRoom({}, {}, bDeferInstantiation, [&](FRoomContextPtr Made) { Context = Made; },
                               nullptr, {});
        ASSERT_TRUE(Pump([&] { return Context != nullptr; }));
        ASSERT_TRUE(Facade->TryAddRoomContext(ChannelId, Context));

        Other = nolva::client::ingame::network::NolvaClient::Create(ApplicationId);
        OtherConnection = Connect(*Other);
        ASSERT_NE(OtherConnection, nullptr);
        OtherConnection->JoinRoom(Context->GetRoomId(), {}, "", false,
                                  [&](FRoomContextPtr Joined)
                                  {
                                      OtherContext = Joined;
                                      if (OnJoined)
                                          OnJoined(Joined);
                                  },
                                  nullptr, {});
        ASSERT_TRUE(Pump([&] { return OtherContext != nullptr; }));
    }

    UNolvaNetworkFacade* Facade = nullptr;
    // The facade's member's connection on the channel.
    FConnectionPtr Connection;
    std::shared_ptr<nolva::client::ingame::network::NolvaClient> Other;
    FConnectionPtr OtherConnection;
    FRoomContextPtr OtherContext;
};

} // namespace nolva::plugin::test
