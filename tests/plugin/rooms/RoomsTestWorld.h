// What the room tests share: the facade initialised and connected on a channel, a plain kit client as the
// other member (polled in the same loop), a probe for room-search answers, and property maps built from
// kit values as the property-map functions would build them.
#pragma once

#include "client/core/model/manager/filter/Order.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"
#include "nolva/platform/engine/Reflection.h"
#include "plugin/support/KitClientWorld.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Records room-search answers.
UCLASS()
class URoomSearchProbe : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnRooms(const TArray<FNolvaRoom>& Rooms) { Answers.push_back(Rooms); }

    // Binds by name, so the text must equal the name given to C.Function in this probe's
    // IMPLEMENT_NOLVA_CLASS.
    FNolvaRoomSearchDelegate Delegate()
    {
        FNolvaRoomSearchDelegate Bound;
        Bound.BindUFunction(this, FName(TEXT("OnRooms")));
        return Bound;
    }

    // One entry per call of OnRooms, so a search that finds nothing still adds an empty array and
    // a test can tell it from no answer.
    std::vector<TArray<FNolvaRoom>> Answers;
};

namespace nolva::plugin::test
{

namespace network = nolva::client::ingame::network;
using ObjectPtr = std::shared_ptr<nolva::net::object::Object>;
using nolva::client::core::model::manager::filter::builder::ConditionBuilder;
using nolva::net::object::ToObject;

// A name listed twice keeps its last value, and a null value is stored as a null entry.
inline FNolvaPropertyMap Properties(std::initializer_list<std::pair<const char*, ObjectPtr>> Entries)
{
    FNolvaPropertyMap Map;
    for (const auto& [Name, Value] : Entries)
        Map.Get()[Name] = Value;
    return Map;
}

inline FString Text(const char* Utf8) { return FString(UTF8_TO_TCHAR(Utf8)); }

// The other member: a kit client of its own on the room server, one room at most.
struct FKitMember
{
    std::shared_ptr<network::NolvaClient> Client;
    std::shared_ptr<network::RoomServerConnection> Connection;
    // The last room it created or joined, and all of them (a member may be in several rooms).
    std::shared_ptr<network::RoomContext> Context;
    std::vector<std::shared_ptr<network::RoomContext>> Contexts;
    // 0 means no failure so far. PeerJoins clears it before asking.
    int32 LastFailure = 0;
    // Set by success and failure alike, so it ends a wait without telling which came. Clear it
    // before each request.
    bool Answered = false;

    // The callbacks from here and OnContext capture this member's address, so it must stay in
    // place until the answer arrives.
    std::function<void(network::ContextualFailureEventArgs<network::RoomServerConnection>)> OnFailure()
    {
        return [this](auto Failure)
        {
            LastFailure = Failure.m_errorCode;
            Answered = true;
        };
    }
    std::function<void(std::shared_ptr<network::RoomContext>)> OnContext()
    {
        return [this](std::shared_ptr<network::RoomContext> Joined)
        {
            // The copy comes before the move below. In the other order Context would be left null.
            Context = Joined;
            Contexts.push_back(std::move(Joined));
            Answered = true;
        };
    }
    // Null until a context with a room exists. The cast is unchecked and relies on the match room
    // being a CustomizableMatchRoom.
    std::shared_ptr<nolva::client::match::room::model::CustomizableMatchRoom> Room() const
    {
        if (!Context || !Context->GetRoom())
            return nullptr;
        const auto Match = Context->GetRoom()->GetMatchRoom();
        return std::static_pointer_cast<nolva::client::match::room::model::CustomizableMatchRoom>(Match);
    }
};

// Two parties act in each test: the facade, whose answers go to Probe or Rooms, and Peer, which
// records its own. Wait with PumpUntil or its kin, since TickUntil alone never polls Peer.
class FRoomsTestWorld : public FKitClientWorld
{
protected:
    static constexpr int32 Channel = 1;

    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        Rooms = NewObject<URoomSearchProbe>(GetTransientPackage());
        // Only a raw pointer holds the probe, so it is rooted to keep garbage collection from
        // taking it.
        Rooms->AddToRoot();
        // Installed before anything connects, so messages sent during setup count too. Compare
        // Requests with a value taken just before the step under test.
        Server->SetMessageObserver(
            [this](const auto&, const ObjectPtr& Message)
            {
                using nolva::client::core::time::message::SyncTimeMessage;
                if (!Message->IsInstanceOf(nolva::net::object::MetaClassT<SyncTimeMessage>::GetInstance()))
                    ++Requests;
            });
        ASSERT_NE(Initialize(), nullptr);
        ConnectChannel(Channel);
        Peer.Client = network::NolvaClient::Create(ApplicationId);
        Peer.Connection = ConnectKitClient(Peer.Client);
        ASSERT_NE(Peer.Connection, nullptr);
    }
    // The observer captures this fixture and goes first, while the server still exists. The peer's
    // connection is dropped before the base class stops the server.
    void TearDown() override
    {
        Server->SetMessageObserver(nullptr);
        Peer = FKitMember();
        Rooms->RemoveFromRoot();
        FPluginTestWorld::TearDown();
    }

    void ConnectChannel(int32 ChannelId)
    {
        // Waits on Channels, not on Calls: a failure adds only to Calls, so it shows as a wait
        // that runs out of frames.
        const size_t Before = Probe->Channels.size();
        Library::ConnectToRoomServer(World(), Text("127.0.0.1"), Server->GetRoomTcpPort(), Text("TCP"),
                                     ChannelId, Probe->Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"),
                                     Probe->Failure());
        ASSERT_TRUE(PumpUntil([&] { return Probe->Channels.size() > Before; }));
        // Forgets the connection's own answer, so a test starts with Probe->Answers() at 0.
        Probe->Calls.clear();
        Probe->Channels.clear();
    }

    // The facade's channel connects before Peer.Client is made, and that wait already polls, hence
    // the null check.
    void PollKitClients() override
    {
        if (Peer.Client)
            Peer.Client->Poll();
    }

    FNolvaRoomContextOpenDelegate Opened() { return Probe->Bind<FNolvaRoomContextOpenDelegate>("OnChannel"); }
    template <class Delegate>
    Delegate OnChannel()
    {
        return Probe->Bind<Delegate>("OnChannel");
    }

    // The facade creates a room on the channel and is its owner.
    void CreateRoom(const FNolvaPropertyMap& Room, const FNolvaPropertyMap& Member = FNolvaPropertyMap())
    {
        // Counts from the answers already there: with 1 recorded, it waits for 2. A failure counts
        // as well, so the last call's name is checked afterwards.
        const size_t Before = Probe->Answers();
        Library::CreateRoom(World(), Channel, Room, Member, false, Opened(), Probe->Failure());
        ASSERT_TRUE(PumpAnswers(Before + 1));
        ASSERT_EQ(Probe->Calls.back(), "OnChannel");
    }
    // The kit member creates a room and returns its id.
    int64 PeerCreatesRoom(nolva::client::core::util::PropertyMap Room)
    {
        Peer.Answered = false;
        Peer.Connection->CreateRoom(std::move(Room), {{"name", ToObject("Kit")}}, false, Peer.OnContext(),
                                    Peer.OnFailure(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return Peer.Answered; }));
        // OnContext stores the context before it sets Answered, so the id is ready here. -1 stands
        // for a peer without a context.
        return Peer.Context ? Peer.Context->GetRoomId() : -1;
    }
    // A refused join also ends the wait and passes here, so the test itself checks
    // Peer.LastFailure, where 0 means joined.
    void PeerJoins(int64 RoomId, const std::string& Password = "")
    {
        Peer.Answered = false;
        Peer.LastFailure = 0;
        Peer.Connection->JoinRoom(RoomId, {{"name", ToObject("Kit")}}, Password, false, Peer.OnContext(),
                                  Peer.OnFailure(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Peer.Answered; }));
    }

    URoomSearchProbe* Rooms = nullptr;
    FKitMember Peer;
    // Requests the server received, the clock's own left out.
    size_t Requests = 0;
};

} // namespace nolva::plugin::test
