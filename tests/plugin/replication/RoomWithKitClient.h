// A room the facade's member makes on a channel, registered with the facade as the channel's connection and
// context, and a plain kit client of this process that joins it as the other member, polled in the kit
// client world's frame.
#pragma once

#include <functional>
#include <memory>

#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "plugin/support/KitClientWorld.h"

namespace nolva::plugin::test
{

class FRoomWithKitClient : public FKitClientWorld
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
        FKitClientWorld::TearDown();
    }

    void PollKitClients() override
    {
        if (Other)
            Other->Poll();
    }
    // Initialises the facade when it is not yet; OnJoined runs in the kit client's join callback, before
    // any replica of the room reaches it.
    void Meet(int32 ChannelId, bool bDeferInstantiation,
              const std::function<void(const FRoomContextPtr&)>& OnJoined = {})
    {
        if (Facade == nullptr)
            Facade = Initialize();
        ASSERT_NE(Facade, nullptr);
        Connection = ConnectKitClient(Facade->GetClient());
        ASSERT_NE(Connection, nullptr);
        ASSERT_TRUE(Facade->TryAddRoomConnection(ChannelId, Connection));
        FRoomContextPtr Context;
        Connection->CreateRoom({}, {}, bDeferInstantiation, [&](FRoomContextPtr Made) { Context = Made; },
                               nullptr, {});
        ASSERT_TRUE(PumpUntil([&] { return Context != nullptr; }));
        ASSERT_TRUE(Facade->TryAddRoomContext(ChannelId, Context));

        Other = nolva::client::ingame::network::NolvaClient::Create(ApplicationId);
        OtherConnection = ConnectKitClient(Other);
        ASSERT_NE(OtherConnection, nullptr);
        OtherConnection->JoinRoom(Context->GetRoomId(), {}, "", false,
                                  [&](FRoomContextPtr Joined)
                                  {
                                      OtherContext = Joined;
                                      if (OnJoined)
                                          OnJoined(Joined);
                                  },
                                  nullptr, {});
        ASSERT_TRUE(PumpUntil([&] { return OtherContext != nullptr; }));
    }

    UNolvaNetworkFacade* Facade = nullptr;
    // The facade's member's connection on the channel.
    FConnectionPtr Connection;
    std::shared_ptr<nolva::client::ingame::network::NolvaClient> Other;
    FConnectionPtr OtherConnection;
    FRoomContextPtr OtherContext;
};

} // namespace nolva::plugin::test
