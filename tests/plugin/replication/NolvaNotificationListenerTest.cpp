// The notification listener against a development server in this process, with a plain kit client as the
// other member: the events of a room's life in the order Blueprint content sees them, the component's
// copy of its bindings at begin-play, and the ends of a listener (stop, a second stop, collection, an
// object that never ran Init, ids of an earlier facade) that must leave no raw binding behind.
#include "Replication/NolvaNotificationListenerObject.h"

#include <string>
#include <vector>

#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/room/message/RoomSetNotification.h"
#include "net/object/MetaClassT.h"
#include "plugin/replication/NolvaListenerTestWorld.h"

namespace
{

using namespace nolva::plugin::test;
using Events = std::vector<std::string>;

class NolvaNotificationListenerTest : public FListenerTestWorld
{
};

// Begun before the room exists: the open event when the facade announces the context, then the room's
// events, then one closed event when the facade member leaves.
TEST_F(NolvaNotificationListenerTest, AWaitingComponentHearsTheRoomFromItsOpeningToItsEnd)
{
    SpawnListener<ANolvaListenerTestActor>();
    ConnectChannel();
    HostRoom();
    EXPECT_EQ(Heard->Events, Events{"open 3"});

    KitJoins(Host()->GetRoomId());
    ASSERT_TRUE(PumpUntilHeard(2));
    Host()->SetRoom({{"name", nolva::net::object::ToObject("Lobby")}}, nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntilHeard(3));
    KitRoom->SetRoomMember(Named("Kit2"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntilHeard(4));
    KitRoom->Leave(nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntilHeard(5));
    Host()->Leave(nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntilHeard(6));
    PumpFrames(30);
    EXPECT_EQ(Heard->Events, (Events{"open 3", "join 3 Kit", "roomset 3 Lobby", "memberset 3 Kit2",
                                     "leave 3 Kit2", "closed 3"}));
}

// After its room closed, a listener that had waited hears the channel's next room open but does not
// subscribe to it again: the kit member joining that room raises nothing.
TEST_F(NolvaNotificationListenerTest, AClosedListenerHearsTheNextOpeningButNotItsRoom)
{
    SpawnListener<ANolvaListenerTestActor>();
    ConnectChannel();
    HostRoom();
    Host()->Leave(nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntilHeard(2));
    HostRoom();
    KitJoins(Host()->GetRoomId());
    PumpFrames(30);
    EXPECT_EQ(Heard->Events, (Events{"open 3", "closed 3", "open 3"}));
}

// With the room open at begin-play the component listens at once and raises no open event. What its
// Blueprint begin-play event bound is copied to the listener object; a binding made afterwards is not.
TEST_F(NolvaNotificationListenerTest, TheBindingsOfBeginPlayAreHeardAndALaterOneNever)
{
    ConnectChannel();
    HostRoom();
    UNolvaBeginPlayBindingListener::BeginPlayProbe = Heard;
    ANolvaBeginPlayBindingActor* Actor = SpawnListener<ANolvaBeginPlayBindingActor>(false);
    UNolvaBeginPlayBindingListener::BeginPlayProbe = nullptr;
    UNolvaListenerProbe* Late = NewProbe();
    Actor->Listener->NolvaRoomJoinNotificationArrived.AddDynamic(Late, &UNolvaListenerProbe::OnJoin);
    Actor->Listener->NolvaRoomContextClosed.AddDynamic(Late, &UNolvaListenerProbe::OnClosed);

    KitJoins(Host()->GetRoomId());
    ASSERT_TRUE(PumpUntilHeard(1));
    Host()->Leave(nullptr, nullptr, nullptr);
    PumpFrames(30);
    EXPECT_EQ(Heard->Events, Events{"join 3 Kit"});
    EXPECT_TRUE(Late->Events.empty());
}

// A room set naming another owner reaches the listener before the room client stores the room, so both
// owners are found in the member map. (The development server changes the owner only when the owner
// leaves; the notification is made here from the room the facade member holds.)
TEST_F(NolvaNotificationListenerTest, AnOwnerChangeNamesTheNewAndThePreviousOwner)
{
    KitHostsAndFacadeJoins();
    SpawnListener<ANolvaListenerTestActor>();
    const auto Data = Host()->GetRoom();
    auto Room = std::make_shared<nolva::client::match::room::model::CustomizableMatchRoom>(
        *std::static_pointer_cast<nolva::client::match::room::model::CustomizableMatchRoom>(
            Data->GetMatchRoom()));
    Room->m_ownerUid = Data->GetJoinedMatchRoomMember()->m_uid;
    auto Notification = std::make_shared<nolva::client::room::message::RoomSetNotification>(
        nolva::net::object::MetaClassT<
            nolva::client::match::room::model::CustomizableMatchRoom>::GetInstance());
    Notification->m_room = Room;
    Host()->GetRoomClient()->OnRoomSetNotification(nullptr, Notification);
    EXPECT_EQ(Heard->Events, (Events{"owner 3 Host<-Kit", "roomset 3"}));
    EXPECT_EQ(Heard->OwnerModels, std::vector<bool>{true});
}

// The server tells of the owner's leave first, so when the room set naming the new owner arrives the
// previous owner is no longer a member: no owner event, though the room now names the facade member.
TEST_F(NolvaNotificationListenerTest, TheOwnerLeavingRaisesNoOwnerChange)
{
    KitHostsAndFacadeJoins();
    SpawnListener<ANolvaListenerTestActor>();
    KitRoom->Leave(nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntilHeard(2));
    PumpFrames(30);
    EXPECT_EQ(Heard->Events, (Events{"leave 3 Kit", "roomset 3"}));
    const auto Data = Host()->GetRoom();
    ASSERT_NE(Data->GetMatchRoom()->m_ownerUid, nullptr);
    EXPECT_EQ(Data->GetMatchRoom()->m_ownerUid->Compare(*Data->GetJoinedMatchRoomMember()->m_uid), 0);
}

struct FEndCase
{
    const char* name;
    void (*end)(FListenerTestWorld::FContext KitRoom, FListenerTestWorld::FContext Host,
                UNolvaNetworkFacade& Facade);
    Events expected;
};

class NolvaListenerEndTest : public FListenerTestWorld, public ::testing::WithParamInterface<FEndCase>
{
};

// The kit member owns the room. The context ends before the listener's own kick and delete handlers run,
// and before the facade reports a closed connection, so the closed event comes first in each case.
TEST_P(NolvaListenerEndTest, TheContextClosesOnceBeforeTheEndIsReported)
{
    KitHostsAndFacadeJoins();
    SpawnListener<ANolvaListenerTestActor>();
    GetParam().end(KitRoom, Host(), *Facade);
    ASSERT_TRUE(PumpUntilHeard(2));
    PumpFrames(30);
    EXPECT_EQ(Heard->Events, GetParam().expected);
    EXPECT_EQ(Facade->GetRoomContext(Channel), nullptr);
}

const FEndCase EndCases[] = {
    {"Kick",
     [](FListenerTestWorld::FContext KitRoom, FListenerTestWorld::FContext Host, UNolvaNetworkFacade&)
     { KitRoom->KickRoomMember(Host->GetRoom()->GetJoinedMember()->GetUid(), nullptr, nullptr, nullptr); },
     {"closed 3", "kick 3"}},
    {"Delete",
     [](FListenerTestWorld::FContext KitRoom, FListenerTestWorld::FContext, UNolvaNetworkFacade&)
     { KitRoom->DeleteRoom(nullptr, nullptr, nullptr); },
     {"closed 3", "delete 3"}},
    {"Disconnect",
     [](FListenerTestWorld::FContext, FListenerTestWorld::FContext, UNolvaNetworkFacade& Facade)
     { Facade.DisconnectRoomServer(FListenerTestWorld::Channel); },
     {"closed 3", "disconnected 3"}},
};
INSTANTIATE_TEST_SUITE_P(Ends, NolvaListenerEndTest, ::testing::ValuesIn(EndCases),
                         [](const auto& Info) { return std::string(Info.param.name); });

} // namespace
