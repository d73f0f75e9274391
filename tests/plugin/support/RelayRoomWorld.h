// A room on one of the facade's channels with a second member, a plain kit client in this process: the
// facade's own client connects and creates the room through the kit, the facade registers the connection
// and the context under the channel, and the peer joins by id. The peer keeps every relay it hears; the
// server's observer keeps the class of every message the facade's connection sends but the clock's
// requests, which it counts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/core/time/message/SyncTimeMessage.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomRelayNotification.h"
#include "devserver/Connection.h"
#include "net/object/MetaClassT.h"
#include "plugin/support/KitClientWorld.h"

namespace nolva::plugin::test
{

using RoomContextPtr = std::shared_ptr<nolva::client::ingame::network::RoomContext>;
using UidPtr = std::shared_ptr<nolva::client::core::UID>;
using ObjectPtr = std::shared_ptr<nolva::net::object::Object>;

struct FHeardRelay
{
    bool Direct = false;
    UidPtr From;
    ObjectPtr Message;
};

class FRelayRoomWorld : public FKitClientWorld
{
protected:
    static constexpr int32 Channel = 3;

    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        Facade = Initialize();
        ASSERT_NE(Facade, nullptr);
        Peer = nolva::client::ingame::network::NolvaClient::Create(ApplicationId);
        Server->SetMessageObserver(
            [this](const nolva::devserver::Connection& From, const ObjectPtr& Message)
            {
                if (&From != FacadeSide)
                    return;
                using nolva::client::core::time::message::SyncTimeMessage;
                if (Message &&
                    Message->IsInstanceOf(nolva::net::object::MetaClassT<SyncTimeMessage>::GetInstance()))
                    ++SyncRequests;
                else if (Message)
                    Received.push_back(Message->GetMetaClass());
            });
    }
    void TearDown() override
    {
        PeerContext.reset();
        PeerConnection.reset();
        Peer.reset();
        FPluginTestWorld::TearDown();
    }

    void PollKitClients() override
    {
        if (Peer)
            Peer->Poll();
    }

    // The facade's room on Channel, joined by the peer; both see the two members.
    void OpenRoom(bool DeferInstantiation = false)
    {
        FacadeConnection = ConnectKitClient(Facade->GetClient());
        ASSERT_NE(FacadeConnection, nullptr);
        ASSERT_EQ(Server->GetConnections().size(), 1u);
        FacadeSide = Server->GetConnections().front().get();
        ASSERT_TRUE(Facade->TryAddRoomConnection(Channel, FacadeConnection));
        FacadeConnection->CreateRoom(
            {}, {}, DeferInstantiation,
            [&](RoomContextPtr Context) { Facade->TryAddRoomContext(Channel, Context); }, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Context() != nullptr; }));
        PeerConnection = ConnectKitClient(Peer);
        ASSERT_NE(PeerConnection, nullptr);
        PeerConnection->JoinRoom(
            Context()->GetRoomId(), {}, "", false, [&](RoomContextPtr Joined) { PeerContext = Joined; },
            nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return PeerContext != nullptr; }));
        PeerContext->GetRoomClient()->AddRoomRelayNotificationHandler(
            [this](auto Args) {
                Heard.push_back({false, Args.message->m_fromUid, Args.message->m_messageToRelay});
            });
        PeerContext->GetRoomClient()->AddRoomDirectRelayNotificationHandler(
            [this](auto Args) {
                Heard.push_back({true, Args.message->m_fromUid, Args.message->m_messageToRelay});
            });
        ASSERT_TRUE(PumpUntil([&] { return Context()->GetRoom()->GetMembers().size() == 2; }));
        Received.clear();
    }

    RoomContextPtr Context() const { return Facade->GetRoomContext(Channel); }
    static UidPtr UidOf(const RoomContextPtr& Context)
    {
        return Context->GetRoom()->GetJoinedMatchRoomMember()->m_uid;
    }
    // The peer as the facade's room knows it, in the record the relays to a member take.
    FNolvaRoomMember PeerMember() const
    {
        const auto& Members = Context()->GetRoom()->GetMembers();
        const auto Found = Members.find(UidOf(PeerContext));
        return Found != Members.end()
                   ? FNolvaRoomMember(
                         std::dynamic_pointer_cast<
                             nolva::client::match::room::model::CustomizableMatchRoomMember>(Found->second))
                   : FNolvaRoomMember();
    }
    static bool SameUid(const UidPtr& A, const UidPtr& B) { return A && B && A->Compare(*B) == 0; }

    UNolvaNetworkFacade* Facade = nullptr;
    std::shared_ptr<nolva::client::ingame::network::RoomServerConnection> FacadeConnection;
    std::shared_ptr<nolva::client::ingame::network::NolvaClient> Peer;
    std::shared_ptr<nolva::client::ingame::network::RoomServerConnection> PeerConnection;
    RoomContextPtr PeerContext;
    std::vector<FHeardRelay> Heard;
    const nolva::devserver::Connection* FacadeSide = nullptr;
    // Every message the server received from the facade since the room was open, by class.
    std::vector<const nolva::net::object::MetaClass*> Received;
    int SyncRequests = 0;
};

} // namespace nolva::plugin::test
