// The ends of a notification listener: every kit and facade subscription holds the listener object by raw
// pointer, so a stopped, collected or re-initialised object must leave none behind (ASan sees a dangling
// one as soon as the kit raises its event), an object that never ran Init or ran it without a facade
// touches nothing, and ids of an earlier facade remove nothing from the current one. Also the reflected
// names and flags Blueprint assets bind to.
#include "Replication/NolvaNotificationListener.h"
#include "Replication/NolvaNotificationListenerObject.h"

#include <cctype>
#include <string>
#include <vector>

#include "client/match/room/model/MatchRoomMember.h"
#include "plugin/replication/NolvaListenerTestWorld.h"

namespace
{

using namespace nolva::plugin::test;
using Events = std::vector<std::string>;

// How the kit member ends the facade member's room after the other events.
enum class EEnd
{
    Kick,
    Delete,
    OwnerLeaves
};

class NolvaNotificationListenerLifetimeTest : public FListenerTestWorld
{
protected:
    bool HostSeesMemberNamed(const std::string& Name)
    {
        for (const auto& [Uid, Member] : Host()->GetRoom()->GetMembers())
        {
            const auto* Match =
                dynamic_cast<const nolva::client::match::room::model::MatchRoomMember*>(Member.get());
            if (Match != nullptr && Match->m_name == Name)
                return true;
        }
        return false;
    }
    size_t HostMembers() { return Host()->GetRoom()->GetMembers().size(); }

    // In the kit member's room (KitHostsAndFacadeJoins), every event the kit and the facade raise on the
    // channel, one at a time so a witness hears them in order: a guest's join, member set, room set, the
    // guest's leave, the end, then a new room's opening on the channel and the connection's close.
    void DriveEveryEvent(EEnd End = EEnd::OwnerLeaves)
    {
        const FConnection GuestConnection = ConnectKitClient(Kit);
        ASSERT_NE(GuestConnection, nullptr);
        FContext Guest;
        GuestConnection->JoinRoom(
            KitRoom->GetRoomId(), Named("Guest"), "", false,
            [&](FContext Context) { Guest = std::move(Context); }, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Guest != nullptr && HostMembers() == 3; }));
        KitRoom->SetRoomMember(Named("Kit2"), nullptr, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return HostSeesMemberNamed("Kit2"); }));
        KitRoom->SetRoom({{"name", nolva::net::object::ToObject("Lobby")}}, nullptr, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                const auto Room = Host()->GetRoom()->GetMatchRoom();
                return Room->m_name != nullptr && Room->m_name->m_value == "Lobby";
            }));
        Guest->Leave(nullptr, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return HostMembers() == 2; }));
        switch (End)
        {
        case EEnd::Kick:
            KitRoom->KickRoomMember(Host()->GetRoom()->GetJoinedMember()->GetUid(), nullptr, nullptr,
                                    nullptr);
            break;
        case EEnd::Delete: KitRoom->DeleteRoom(nullptr, nullptr, nullptr); break;
        case EEnd::OwnerLeaves:
            KitRoom->Leave(nullptr, nullptr, nullptr);
            ASSERT_TRUE(PumpUntil([&] { return HostMembers() == 1; }));
            Host()->Leave(nullptr, nullptr, nullptr);
            break;
        }
        ASSERT_TRUE(PumpUntil([&] { return Facade->GetRoomContext(Channel) == nullptr; }));
        HostRoom();
        Facade->DisconnectRoomServer(Channel);
        ASSERT_TRUE(PumpUntil([&] { return !Facade->IsRoomServerConnected(Channel); }));
        PumpFrames(30);
    }
};

struct FCollectedCase
{
    const char* name;
    EEnd end;
    Events witnessed;
};

class NolvaListenerCollectedTest : public NolvaNotificationListenerLifetimeTest,
                                   public ::testing::WithParamInterface<FCollectedCase>
{
};

// A listening object stopped twice, a waiting one, and one that never ran Init are collected; then the
// kit raises each room event and the facade each of its own. A binding left behind would call into freed
// memory; the witness, a listener that still runs, shows that each event was raised.
TEST_P(NolvaListenerCollectedTest, StoppedAndNeverStartedObjectsLeaveNoBindingBehind)
{
    KitHostsAndFacadeJoins();
    UNolvaListenerProbe* Witness = NewProbe();
    UNolvaNotificationListenerObject* Watching = NewListener(Witness);
    Watching->AddToRoot();
    UNolvaNotificationListenerObject* Listening = NewListener(Heard);
    UNolvaNotificationListenerObject* Waiting = NewListener(Heard, Channel + 1);
    auto* NeverStarted = NewObject<UNolvaNotificationListenerObject>(GetTransientPackage());
    Heard->BindAll(*NeverStarted);
    const TWeakObjectPtr<UNolvaNotificationListenerObject> Gone[] = {Listening, Waiting, NeverStarted};
    for (UNolvaNotificationListenerObject* Stopped : {Listening, Waiting})
    {
        Stopped->StopNotificationListener();
        Stopped->StopNotificationListener();
    }
    Game->CollectGarbage();
    for (const auto& Object : Gone)
        ASSERT_FALSE(Object.IsValid());

    DriveEveryEvent(GetParam().end);
    EXPECT_TRUE(Heard->Events.empty());
    EXPECT_EQ(Witness->Events, GetParam().witnessed);
    Watching->RemoveFromRoot();
}

const FCollectedCase CollectedCases[] = {
    {"Kick",
     EEnd::Kick,
     {"join 3 Guest", "memberset 3 Kit2", "roomset 3 Lobby", "leave 3 Guest", "closed 3", "kick 3",
      "disconnected 3"}},
    {"Delete",
     EEnd::Delete,
     {"join 3 Guest", "memberset 3 Kit2", "roomset 3 Lobby", "leave 3 Guest", "closed 3", "delete 3",
      "disconnected 3"}},
    // The owner change reaches the handlers, which find the previous owner gone and raise nothing.
    {"OwnerLeaves",
     EEnd::OwnerLeaves,
     {"join 3 Guest", "memberset 3 Kit2", "roomset 3 Lobby", "leave 3 Guest", "leave 3 Kit2",
      "roomset 3 Lobby", "closed 3", "disconnected 3"}},
};
INSTANTIATE_TEST_SUITE_P(Ends, NolvaListenerCollectedTest, ::testing::ValuesIn(CollectedCases),
                         [](const auto& Info) { return std::string(Info.param.name); });

// Content calling Init again on a listening object: the first subscriptions go, so each event is raised
// once and nothing is left pointing at the object when it is collected.
TEST_F(NolvaNotificationListenerLifetimeTest, ASecondInitReplacesTheFirstSubscriptions)
{
    KitHostsAndFacadeJoins();
    UNolvaNotificationListenerObject* Listener = NewListener(Heard);
    Listener->Init(Channel, nullptr);
    KitRoom->SetRoomMember(Named("Early"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntilHeard(1));
    PumpFrames(30);
    EXPECT_EQ(Heard->Events, Events{"memberset 3 Early"});

    Game->CollectGarbage();
    DriveEveryEvent();
    EXPECT_EQ(Heard->Events, Events{"memberset 3 Early"});
}

// The component's reference keeps its object through a collection; its end of play stops the object,
// which goes with the actor.
TEST_F(NolvaNotificationListenerLifetimeTest, TheComponentKeepsItsObjectUntilItsActorGoes)
{
    KitHostsAndFacadeJoins();
    ANolvaListenerTestActor* Actor = SpawnListener<ANolvaListenerTestActor>();
    const TWeakObjectPtr<UNolvaNotificationListenerObject> Object(Actor->Listener->GetListener());
    Game->CollectGarbage();
    ASSERT_TRUE(Object.IsValid());
    KitRoom->SetRoomMember(Named("Early"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntilHeard(1));

    Actor->Destroy();
    KitRoom->SetRoomMember(Named("Late"), nullptr, nullptr, nullptr);
    PumpFrames(30);
    EXPECT_TRUE(Object.IsValid());
    Game->CollectGarbage();
    EXPECT_FALSE(Object.IsValid());
    DriveEveryEvent();
    EXPECT_EQ(Heard->Events, Events{"memberset 3 Early"});
}

// Without a network the object stays idle, also once a facade is made and its channel opens a room.
TEST_F(NolvaNotificationListenerLifetimeTest, AnObjectStartedWithoutAFacadeRaisesNothing)
{
    Library::StopNolvaNetwork(World());
    UNolvaNotificationListenerObject* Listener = NewListener(Heard);
    Listener->AddToRoot();
    Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    KitHostsAndFacadeJoins();
    DriveEveryEvent();
    EXPECT_TRUE(Heard->Events.empty());
    Listener->StopNotificationListener();
    Listener->RemoveFromRoot();
}

// An object that subscribed under a stopped facade stops after a new one started: its ids carry the old
// facade's generation and remove nothing of a listener the new facade handed the same list ids.
TEST_F(NolvaNotificationListenerLifetimeTest, StoppingAfterANewFacadeLeavesTheNewListenersInPlace)
{
    UNolvaListenerProbe* Earlier = NewProbe();
    UNolvaNotificationListenerObject* Old = NewListener(Earlier);
    Old->AddToRoot();
    Library::StopNolvaNetwork(World());
    Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    UNolvaNotificationListenerObject* Current = NewListener(Heard);
    Current->AddToRoot();
    Old->StopNotificationListener();

    ConnectChannel();
    HostRoom();
    Facade->DisconnectRoomServer(Channel);
    ASSERT_TRUE(PumpUntilHeard(3));
    EXPECT_EQ(Heard->Events, (Events{"open 3", "closed 3", "disconnected 3"}));
    EXPECT_TRUE(Earlier->Events.empty());
    Old->RemoveFromRoot();
    Current->RemoveFromRoot();
}

// The facade listeners go from the facade that handed out their ids, also once a newer one is registered:
// the stopped facade, while something still holds it, no longer reaches the object (which, not listening,
// would otherwise subscribe to the context it announces).
TEST_F(NolvaNotificationListenerLifetimeTest, AStoppedFacadeNoLongerReachesAnObjectStoppedAfterIt)
{
    UNolvaNetworkFacade* Stopped = Facade;
    UNolvaNotificationListenerObject* Listener = NewListener(Heard);
    Listener->AddToRoot();
    Library::StopNolvaNetwork(World());
    Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    Listener->StopNotificationListener();

    KitConnection = ConnectKitClient(Kit);
    ASSERT_NE(KitConnection, nullptr);
    KitConnection->CreateRoom(
        {}, Named("Kit"), false, [&](FContext Context) { KitRoom = std::move(Context); }, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return KitRoom != nullptr; }));
    EXPECT_TRUE(Stopped->TryAddRoomContext(Channel, KitRoom));
    PumpFrames(10);
    EXPECT_TRUE(Heard->Events.empty());
    Listener->RemoveFromRoot();
}

std::string Lower(std::string Text)
{
    for (char& Letter : Text)
        Letter = static_cast<char>(std::tolower(static_cast<unsigned char>(Letter)));
    return Text;
}

std::vector<std::string> Lower(std::vector<std::string> Names)
{
    for (std::string& Name : Names)
        Name = Lower(Name);
    return Names;
}

// Without case: an FName keeps the spelling first made in the process ("channelId" of the delegates).
std::vector<std::string> PropertyNames(const UStruct* Struct)
{
    std::vector<std::string> Names;
    for (TFieldIterator<FProperty> It(Struct, EFieldIteratorFlags::ExcludeSuper); It; ++It)
        Names.push_back(Lower(TCHAR_TO_UTF8(*It->GetName())));
    return Names;
}

// Blueprint assets bind by name: the ten events in order on both classes, assignable; the channel
// editable and read-only to Blueprint; the object reference hidden; the two callable functions' pins.
TEST(NolvaNotificationListenerReflectionTest, BothClassesShowTheTenEventsAndTheComponentItsChannel)
{
    const std::vector<std::string> EventNames = {
        "NolvaRoomContextOpen",
        "NolvaRoomJoinNotificationArrived",
        "NolvaRoomLeaveNotificationArrived",
        "NolvaRoomSetNotificationArrived",
        "NolvaRoomSetMemberNotificationArrived",
        "NolvaRoomKickNotificationArrived",
        "NolvaRoomDeleteNotificationArrived",
        "NolvaRoomContextClosed",
        "NolvaRoomOwnerChanged",
        "NolvaRoomServerDisconnected",
    };
    std::vector<std::string> ComponentNames = EventNames;
    ComponentNames.push_back("ChannelId");
    ComponentNames.push_back("Listener");
    EXPECT_EQ(PropertyNames(UNolvaNotificationListener::StaticClass()), Lower(ComponentNames));
    EXPECT_EQ(PropertyNames(UNolvaNotificationListenerObject::StaticClass()), Lower(EventNames));
    EXPECT_TRUE(UNolvaNotificationListener::StaticClass()->IsChildOf(UActorComponent::StaticClass()));

    for (const UClass* Class :
         {UNolvaNotificationListener::StaticClass(), UNolvaNotificationListenerObject::StaticClass()})
        for (const std::string& Name : EventNames)
        {
            SCOPED_TRACE(Name);
            const FProperty* Event = Class->FindPropertyByName(FName(UTF8_TO_TCHAR(Name.c_str())));
            ASSERT_NE(Event, nullptr);
            EXPECT_NE(CastField<FMulticastDelegateProperty>(Event), nullptr);
            EXPECT_TRUE(Event->HasAnyPropertyFlags(CPF_BlueprintAssignable));
        }
    const FProperty* Channel =
        UNolvaNotificationListener::StaticClass()->FindPropertyByName(FName(TEXT("ChannelId")));
    ASSERT_NE(Channel, nullptr);
    EXPECT_NE(CastField<FIntProperty>(Channel), nullptr);
    EXPECT_TRUE(Channel->HasAnyPropertyFlags(CPF_Edit));
    EXPECT_TRUE(Channel->HasAnyPropertyFlags(CPF_BlueprintVisible));
    EXPECT_TRUE(Channel->HasAnyPropertyFlags(CPF_BlueprintReadOnly));
    const FProperty* Listener =
        UNolvaNotificationListener::StaticClass()->FindPropertyByName(FName(TEXT("Listener")));
    ASSERT_NE(Listener, nullptr);
    EXPECT_NE(CastField<FObjectProperty>(Listener), nullptr);
    EXPECT_FALSE(Listener->HasAnyPropertyFlags(CPF_BlueprintVisible | CPF_Edit));

    struct Case
    {
        const char* function;
        std::vector<std::string> pins;
    };
    const Case Functions[] = {{"Init", {"channelid", "contextobject"}}, {"StopNotificationListener", {}}};
    for (const Case& C : Functions)
    {
        SCOPED_TRACE(C.function);
        const UFunction* Function = UNolvaNotificationListenerObject::StaticClass()->FindFunctionByName(
            FName(UTF8_TO_TCHAR(C.function)));
        ASSERT_NE(Function, nullptr);
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintCallable));
        std::vector<std::string> Pins;
        for (TFieldIterator<FProperty> It(Function); It; ++It)
            Pins.push_back(Lower(TCHAR_TO_UTF8(*It->GetName())));
        EXPECT_EQ(Pins, C.pins);
    }
}

} // namespace
