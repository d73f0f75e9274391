// The listener tests' world: the plugin test world with the facade initialised, a plain kit client as the
// other member, pumped in the same loop, and the steps that open rooms through the kit on the facade's
// channel (a connection of the facade's client registered on the channel, a context registered and
// announced by the facade), so the listener is driven by what a create or join of the facade does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "net/object/WrapperObjectImpl.h"
#include "plugin/replication/NolvaListenerProbe.h"
#include "plugin/replication/NolvaListenerTestActors.h"
#include "plugin/support/KitClientWorld.h"

namespace nolva::plugin::test
{

class FListenerTestWorld : public FKitClientWorld
{
public:
    using FConnection = std::shared_ptr<nolva::client::ingame::network::RoomServerConnection>;
    using FContext = std::shared_ptr<nolva::client::ingame::network::RoomContext>;

    static constexpr int32 Channel = 3;

protected:
    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        Facade = Initialize();
        ASSERT_NE(Facade, nullptr);
        Heard = NewProbe();
        Kit = nolva::client::ingame::network::NolvaClient::Create(ApplicationId);
    }
    void TearDown() override
    {
        KitRoom.reset();
        KitConnection.reset();
        Kit.reset();
        FKitClientWorld::TearDown();
    }

    UNolvaListenerProbe* NewProbe()
    {
        auto* Probe = NewObject<UNolvaListenerProbe>(GetTransientPackage());
        Probe->AddToRoot();
        return Probe;
    }
    // Not rooted: the next collection destroys it unless something references it.
    UNolvaNotificationListenerObject* NewListener(UNolvaListenerProbe* BoundTo, int32 ChannelId = Channel)
    {
        auto* Listener = NewObject<UNolvaNotificationListenerObject>(GetTransientPackage());
        if (BoundTo != nullptr)
            BoundTo->BindAll(*Listener);
        Listener->Init(ChannelId, nullptr);
        return Listener;
    }
    // A listener component on its own actor, bound to Heard before it begins play.
    template <class ActorClass>
    ActorClass* SpawnListener(bool BindHeard = true)
    {
        FActorSpawnParameters Parameters;
        Parameters.bDeferConstruction = true;
        auto* Actor =
            World()->SpawnActor<ActorClass>(ActorClass::StaticClass(), FTransform::Identity, Parameters);
        Actor->Listener->ChannelId = Channel;
        if (BindHeard)
            Heard->BindAll(*Actor->Listener);
        Actor->FinishSpawning(FTransform::Identity);
        return Actor;
    }

    void PollKitClients() override
    {
        if (Kit)
            Kit->Poll();
    }
    bool PumpUntilHeard(size_t Count, UNolvaListenerProbe* Probe = nullptr)
    {
        UNolvaListenerProbe* Watched = Probe != nullptr ? Probe : Heard;
        return PumpUntil([&] { return Watched->Events.size() >= Count; });
    }

    // The facade's channel: a connection of its client, registered as its own connects register them.
    void ConnectChannel()
    {
        ChannelConnection = ConnectKitClient(Facade->GetClient());
        ASSERT_NE(ChannelConnection, nullptr);
        ASSERT_TRUE(Facade->TryAddRoomConnection(Channel, ChannelConnection));
    }
    static nolva::client::core::util::PropertyMap Named(const char* Name)
    {
        return {{"name", nolva::net::object::ToObject(Name)}};
    }
    // Registers the context with the facade, which announces it to the open listeners.
    std::function<void(FContext)> RegisterOnChannel(FContext& Out)
    {
        return [this, &Out](FContext Context)
        {
            Out = Context;
            EXPECT_TRUE(Facade->TryAddRoomContext(Channel, Context));
        };
    }
    // The facade member creates a room on the channel; the facade keeps the context.
    void HostRoom()
    {
        FContext Context;
        ChannelConnection->CreateRoom({}, Named("Host"), false, RegisterOnChannel(Context), nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Context != nullptr; }));
        HostContext = Context;
    }
    void KitJoins(int64 RoomId)
    {
        if (!KitConnection)
            KitConnection = ConnectKitClient(Kit);
        ASSERT_NE(KitConnection, nullptr);
        KitRoom.reset();
        KitConnection->JoinRoom(
            RoomId, Named("Kit"), "", false, [&](FContext Context) { KitRoom = std::move(Context); }, nullptr,
            nullptr);
        ASSERT_TRUE(PumpUntil([&] { return KitRoom != nullptr; }));
    }
    // The kit client creates a room and the facade member joins it on the channel.
    void KitHostsAndFacadeJoins()
    {
        KitConnection = ConnectKitClient(Kit);
        ASSERT_NE(KitConnection, nullptr);
        KitConnection->CreateRoom(
            {}, Named("Kit"), false, [&](FContext Context) { KitRoom = std::move(Context); }, nullptr,
            nullptr);
        ASSERT_TRUE(PumpUntil([&] { return KitRoom != nullptr; }));
        ConnectChannel();
        FContext Context;
        ChannelConnection->JoinRoom(KitRoom->GetRoomId(), Named("Host"), "", false,
                                    RegisterOnChannel(Context), nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Context != nullptr; }));
        HostContext = Context;
        // The kit member hears the join before the test goes on.
        ASSERT_TRUE(PumpUntil([&] { return KitRoom->GetRoom()->GetMembers().size() == 2; }));
    }
    FContext Host() const { return HostContext.lock(); }

    UNolvaNetworkFacade* Facade = nullptr;
    UNolvaListenerProbe* Heard = nullptr;
    std::shared_ptr<nolva::client::ingame::network::NolvaClient> Kit;
    FConnection KitConnection;
    FContext KitRoom;
    FConnection ChannelConnection;
    // Held only by the facade, as content's rooms are.
    std::weak_ptr<nolva::client::ingame::network::RoomContext> HostContext;
};

} // namespace nolva::plugin::test
