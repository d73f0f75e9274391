// The facade's procedure calls, procedure registrations, owner lookup, instantiation pause and clock on a
// channel's room context, against a development server in this process with a plain kit client as the other
// member. What the facade sent is what the server received from its connection.
#include "NolvaNetworkFacade.h"

#include <memory>
#include <string>
#include <vector>

#include "client/core/UserUID.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/ingame/rpc/RpcProcedure.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayMessage.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"
#include "plugin/support/RelayRoomWorld.h"
#include "support/NetworkObjectTestSupport.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::net::object::ObjectVector;
using nolva::net::object::ToObject;

// A procedure that runs no game code: it keeps the arguments of each call, so a test can check
// both how often it ran and what it was given.
class FRecordingProcedure : public nolva::client::ingame::rpc::RpcProcedure
{
public:
    explicit FRecordingProcedure(const TCHAR* Name)
    {
        // The id comes from the same facade function that callers use, so two instances built with
        // the same name on different members answer to the same relay.
        m_hash = UNolvaNetworkFacade::ProcedureIdOf(FString(Name));
    }
    bool WantsContext() const override { return false; }
    void Call(const ObjectVector& Arguments) override { Calls.push_back(Arguments); }

    // One entry per run, in order of arrival. It grows until a test clears it, so a check needs
    // either a clear or a count taken beforehand.
    std::vector<ObjectVector> Calls;
};

// Puts two members in one room and gives each a "Fire" and a "Marker" procedure under the same
// instance id. This member registers through the facade under test, while the peer uses its kit
// context directly, so the receiving side does not depend on the facade.
class NolvaFacadeRelayTest : public FRelayRoomWorld
{
protected:
    static constexpr int64 Instance = 5;
    // Has to differ from Channel and must never get a room: several tests use it to show that a
    // facade call with nowhere to go has no effect.
    static constexpr int32 NoRoomChannel = 9;

    void SetUp() override
    {
        FRelayRoomWorld::SetUp();
        // The room comes before the registrations, because they go to the channel's room context
        // and PeerContext is dereferenced two lines further down.
        OpenRoom();
        Facade->RegisterRpc(Channel, Instance, Here);
        PeerContext->GetRpcManager()->RegisterProcedure(Instance, There);
        Facade->RegisterRpc(Channel, Instance, Marker);
        PeerContext->GetRpcManager()->RegisterProcedure(Instance, PeerMarker);
    }

    // Relays keep their order on the connection: once a marker sent after a call has reached the peer,
    // whatever the call sent has reached it too.
    void SendMarkerAndWait()
    {
        // PeerMarker is not cleared between uses, so the wait is for one more call than there were
        // before, not for a fixed count. In the third case of a loop it goes from 2 to 3.
        const size_t Before = PeerMarker->Calls.size();
        // Addressed to the other members so that the marker does not run here. It costs exactly
        // one relay, which SentBeforeMarker takes off the end again.
        Facade->SendRpcToOtherMembers(Channel, Instance, Marker->m_hash, ECullingMode::Disabled, {});
        ASSERT_TRUE(PumpUntil([&] { return PeerMarker->Calls.size() == Before + 1; }));
    }
    // The server's messages from the facade up to and without the marker's relay.
    std::vector<const nolva::net::object::MetaClass*> SentBeforeMarker()
    {
        // Call this after SendMarkerAndWait. Without a marker at the end, the pop would drop a
        // message the test wants to see. It works on a copy, so Received itself stays as it was.
        std::vector<const nolva::net::object::MetaClass*> Sent = Received;
        if (!Sent.empty())
            Sent.pop_back();
        return Sent;
    }

    // The fixture holds one reference to each procedure and the registry a second one. The
    // use_count checks rely on this: 2 means registered, 1 means released.
    const std::shared_ptr<FRecordingProcedure> Here = std::make_shared<FRecordingProcedure>(TEXT("Fire"));
    const std::shared_ptr<FRecordingProcedure> There = std::make_shared<FRecordingProcedure>(TEXT("Fire"));
    const std::shared_ptr<FRecordingProcedure> Marker = std::make_shared<FRecordingProcedure>(TEXT("Marker"));
    const std::shared_ptr<FRecordingProcedure> PeerMarker =
        std::make_shared<FRecordingProcedure>(TEXT("Marker"));
};

// Selects the facade method a case goes through. ToPeer and ToSelf both use SendRpc and differ
// just in the uid they pass.
enum class ECall
{
    ToPeer,
    ToSelf,
    ToAll,
    ToOthers,
    ToRoomOwner
};

TEST_F(NolvaFacadeRelayTest, ProcedureCallsRunWhereTheyAreAddressedAndSendOnlyWhatLeavesThisMember)
{
    struct Case
    {
        // RunsHere and RunsAtPeer are the expected numbers of runs on each member, and Sent lists
        // the message classes expected at the server, in order and without the marker's.
        const char* Name;
        ECall Call;
        ECullingMode Culling;
        size_t RunsHere;
        size_t RunsAtPeer;
        std::vector<const nolva::net::object::MetaClass*> Sent;
    };
    using nolva::net::object::MetaClassT;
    using namespace nolva::client::room::message;
    // There is one meta class object per message class, so the lists of sent messages can be
    // compared by pointer.
    const auto* Direct = MetaClassT<RoomDirectRelayMessage>::GetInstance();
    const auto* DirectCulled = MetaClassT<RoomDirectRelayCulledMessage>::GetInstance();
    const auto* ToRoom = MetaClassT<RoomRelayMessage>::GetInstance();
    const auto* ToRoomCulled = MetaClassT<RoomRelayCulledMessage>::GetInstance();
    // The addressee decides between a direct and a room relay, and the culling mode between the
    // plain and the culled class. A call that ends at this member sends no message: the owner case
    // has the same expectations as the one to oneself, since this member owns the room.
    const Case Cases[] = {
        {"to the peer", ECall::ToPeer, ECullingMode::Disabled, 0, 1, {Direct}},
        {"to the peer, culled", ECall::ToPeer, ECullingMode::OnlyVisiblePlayers, 0, 1, {DirectCulled}},
        {"to oneself: runs here, sends nothing", ECall::ToSelf, ECullingMode::Disabled, 1, 0, {}},
        {"to all: here first, then the room", ECall::ToAll, ECullingMode::Disabled, 1, 1, {ToRoom}},
        {"to the others, culled", ECall::ToOthers, ECullingMode::OnlyVisiblePlayers, 0, 1, {ToRoomCulled}},
        {"to the room owner, this member", ECall::ToRoomOwner, ECullingMode::Disabled, 1, 0, {}},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // The procedures and Received are shared by all cases, and the previous case left its runs
        // and its marker relay in them.
        Here->Calls.clear();
        There->Calls.clear();
        Received.clear();
        const ObjectPtr Number = ToObject(42);
        const ObjectPtr Text = ToObject(std::string("forty-two"));
        // The empty argument in the middle has to keep its place as a null. If it were dropped,
        // Text would move from index 2 to index 1 and the peer would get two arguments.
        const TArray<FNolvaRelayArg> Args = {FNolvaRelayArg{Number}, FNolvaRelayArg{}, FNolvaRelayArg{Text}};
        switch (C.Call)
        {
        case ECall::ToPeer:
            Facade->SendRpc(Channel, UidOf(PeerContext), Instance, Here->m_hash, C.Culling, Args);
            break;
        case ECall::ToSelf:
            Facade->SendRpc(Channel, UidOf(Context()), Instance, Here->m_hash, C.Culling, Args);
            break;
        case ECall::ToAll: Facade->SendRpcToAll(Channel, Instance, Here->m_hash, C.Culling, Args); break;
        case ECall::ToOthers:
            Facade->SendRpcToOtherMembers(Channel, Instance, Here->m_hash, C.Culling, Args);
            break;
        case ECall::ToRoomOwner:
            Facade->SendRpcToRoomOwner(Channel, Instance, Here->m_hash, C.Culling, Args);
            break;
        }
        // A local run happens inside the call, with the very objects given.
        ASSERT_EQ(Here->Calls.size(), C.RunsHere);
        if (C.RunsHere == 1)
        {
            EXPECT_EQ(Here->Calls[0], (ObjectVector{Number, nullptr, Text}));
        }
        // Waiting for the marker is what makes the zero expectations meaningful: by then a relay
        // that should not have been sent would have shown up.
        SendMarkerAndWait();
        EXPECT_EQ(SentBeforeMarker(), C.Sent);
        ASSERT_EQ(There->Calls.size(), C.RunsAtPeer);
        if (C.RunsAtPeer == 1)
        {
            const ObjectVector& Got = There->Calls[0];
            ASSERT_EQ(Got.size(), 3u);
            ASSERT_NE(Got[0], nullptr);
            ASSERT_NE(Got[2], nullptr);
            // The arguments crossed the connection, so the peer holds different objects. They are
            // compared by content, where 0 means equal, and not by pointer as in the local run.
            EXPECT_EQ(Got[0]->Compare(*Number), 0);
            EXPECT_EQ(Got[1], nullptr);
            EXPECT_EQ(Got[2]->Compare(*Text), 0);
        }
        // Counted again after pumping, to catch a relay that comes back to its sender. In the "to
        // all" case that would make 2 runs here instead of 1.
        EXPECT_EQ(Here->Calls.size(), C.RunsHere);
    }
}

// Id -1 is an object whose replica does not exist yet: nothing goes out, nothing runs, nothing is kept.
TEST_F(NolvaFacadeRelayTest, InstanceIdMinusOneSendsRunsAndStoresNothing)
{
    // A procedure of its own, held by this variable alone, so that a use_count of 1 proves that
    // neither registration below kept a reference.
    const auto Early = std::make_shared<FRecordingProcedure>(TEXT("Early"));
    Facade->RegisterRpc(Channel, -1, Early);
    Facade->RegisterRpc(NoRoomChannel, Instance + 1, Early);
    EXPECT_EQ(Early.use_count(), 1);
    PeerContext->GetRpcManager()->RegisterProcedure(-1, There);

    const TArray<FNolvaRelayArg> Args = {FNolvaRelayArg{ToObject(1)}};
    Facade->SendRpc(Channel, UidOf(Context()), -1, Early->m_hash, ECullingMode::Disabled, Args);
    Facade->SendRpc(Channel, UidOf(PeerContext), -1, Here->m_hash, ECullingMode::Disabled, Args);
    Facade->SendRpcToAll(Channel, -1, Early->m_hash, ECullingMode::Disabled, Args);
    Facade->SendRpcToOtherMembers(Channel, -1, Here->m_hash, ECullingMode::OnlyVisiblePlayers, Args);
    Facade->SendRpcToRoomOwner(Channel, -1, Early->m_hash, ECullingMode::Disabled, Args);
    SendMarkerAndWait();
    // Received is not cleared in this test, so the check also requires that nothing was recorded
    // between SetUp and the calls.
    EXPECT_TRUE(SentBeforeMarker().empty());
    EXPECT_TRUE(Early->Calls.empty());
    EXPECT_TRUE(Here->Calls.empty());
    EXPECT_TRUE(There->Calls.empty());

    // A real id keeps the first procedure of a name and drops it with the object's procedures.
    const auto Second = std::make_shared<FRecordingProcedure>(TEXT("Fire"));
    // Second has the same name, and so the same id, as Here, which is already registered for this
    // instance. The counts show that the later one is not stored and the earlier one is not
    // replaced.
    Facade->RegisterRpc(Channel, Instance, Second);
    EXPECT_EQ(Second.use_count(), 1);
    EXPECT_EQ(Here.use_count(), 2);
    // The same instance id on another channel must leave this registration alone, which is why
    // Here still counts 2 references afterwards.
    Facade->UnregisterNetworkObject(NoRoomChannel, Instance);
    EXPECT_EQ(Here.use_count(), 2);
    Facade->UnregisterNetworkObject(Channel, Instance);
    EXPECT_EQ(Here.use_count(), 1);
    EXPECT_EQ(Marker.use_count(), 1);
}

// Here is registered for this instance on the real channel, so a facade that ignored the channel
// argument would run it. The marker goes over the real channel, since it needs a room to reach the
// peer.
TEST_F(NolvaFacadeRelayTest, ProcedureCallsOnAChannelWithoutARoomDoNothing)
{
    const TArray<FNolvaRelayArg> Args = {FNolvaRelayArg{ToObject(1)}};
    Facade->SendRpc(NoRoomChannel, UidOf(Context()), Instance, Here->m_hash, ECullingMode::Disabled, Args);
    Facade->SendRpcToAll(NoRoomChannel, Instance, Here->m_hash, ECullingMode::Disabled, Args);
    Facade->SendRpcToOtherMembers(NoRoomChannel, Instance, Here->m_hash, ECullingMode::Disabled, Args);
    Facade->SendRpcToRoomOwner(NoRoomChannel, Instance, Here->m_hash, ECullingMode::Disabled, Args);
    SendMarkerAndWait();
    EXPECT_TRUE(SentBeforeMarker().empty());
    EXPECT_TRUE(Here->Calls.empty());
    EXPECT_TRUE(There->Calls.empty());
}

TEST_F(NolvaFacadeRelayTest, TheOwnerOfAnObjectIsTheRoomMemberOfItsUid)
{
    const ObjectPtr Level = ToObject(3);
    const nolva::net::object::ObjectMap Free{{ToObject("level"), Level}};
    PeerContext->SetRoomMember({{"name", ToObject("Bee")},
                                {"properties", std::make_shared<nolva::net::object::ObjectMapObject>(Free)}},
                               nullptr, nullptr, nullptr);
    using nolva::client::match::room::model::CustomizableMatchRoomMember;
    // Looks the peer up afresh at each call and gives null while the member is absent or its model
    // is of another type, so it can be polled before the peer's data has arrived.
    const auto PeerModelHere = [&]
    {
        const auto& Members = Context()->GetRoom()->GetMembers();
        const auto Found = Members.find(UidOf(PeerContext));
        return Found != Members.end() ? std::dynamic_pointer_cast<CustomizableMatchRoomMember>(Found->second)
                                      : nullptr;
    };
    // The peer's name and properties reach this member through the server, so both are awaited
    // before the facade's answer is compared with them.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            const auto Model = PeerModelHere();
            return Model && Model->m_name == "Bee" && Model->m_properties.count("level") == 1;
        }));
    const auto PeerModel = PeerModelHere();
    // Another object of the same user finds the member too: uids compare by content.
    const auto PeerUser = std::dynamic_pointer_cast<nolva::client::core::UserUID>(UidOf(PeerContext));
    ASSERT_NE(PeerUser, nullptr);
    // Same id bytes in a separate object: a lookup that compared uid pointers would fail for this
    // one.
    const UidPtr PeerUidCopy = std::make_shared<nolva::client::core::UserUID>(PeerUser->m_id);

    struct Case
    {
        const char* Name;
        int32 Channel;
        UidPtr Owner;
        bool Found;
    };
    const Case Cases[] = {
        {"the peer's uid", Channel, UidOf(PeerContext), true},
        {"a copy of the peer's uid", Channel, PeerUidCopy, true},
        {"no uid: the replica does not exist yet", Channel, nullptr, false},
        {"a uid of nobody in the room", Channel,
         std::make_shared<nolva::client::core::UserUID>(std::vector<uint8>{9}), false},
        {"a channel without a room", NoRoomChannel, UidOf(PeerContext), false},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        const FNolvaRoomMember Member = Facade->GetRoomMemberOfObject(C.Channel, C.Owner);
        if (C.Found)
        {
            ASSERT_NE(Member.Model, nullptr);
            EXPECT_TRUE(SameUid(Member.Model->GetUid(), UidOf(PeerContext)));
            // The facade's id is the key narrowed to 32 bits, so a key of 0x100000005 would give
            // 5. The expected value has to go through the same cast.
            EXPECT_EQ(Member.Id, static_cast<int32>(PeerModel->m_primaryKey));
            EXPECT_EQ(Member.RoomId, static_cast<int32>(Context()->GetRoomId()));
            EXPECT_EQ(Member.Name, FString(u"Bee"));
            ASSERT_EQ(Member.Properties.Get().count("level"), 1u);
            EXPECT_EQ(Member.Properties.Get().at("level")->Compare(*Level), 0);
        }
        else
        {
            // A failed lookup returns a member with a null Model and an Id of 0 and reports no
            // error, so callers can tell it by the Model.
            EXPECT_EQ(Member.Model, nullptr);
            EXPECT_EQ(Member.Id, 0);
        }
    }
}

TEST_F(NolvaFacadeRelayTest, PausingAndUnpausingSetAndClearTheContextsFlag)
{
    EXPECT_FALSE(Facade->IsNetworkObjectManagerPaused(Channel));
    Facade->PauseNetworkObjectManager(Channel);
    EXPECT_TRUE(Facade->IsNetworkObjectManagerPaused(Channel));
    // Asks the room's object manager itself, to show that the facade switches the manager's own
    // state and does not merely remember a flag.
    EXPECT_TRUE(Context()->GetNetworkObjectManager()->IsDeferringInstantiation());
    Facade->UnpauseNetworkObjectManager(Channel);
    EXPECT_FALSE(Facade->IsNetworkObjectManagerPaused(Channel));

    // Pausing a channel without a room is not remembered: the query that follows still says false.
    Facade->PauseNetworkObjectManager(NoRoomChannel);
    EXPECT_FALSE(Facade->IsNetworkObjectManagerPaused(NoRoomChannel));
    Facade->UnpauseNetworkObjectManager(NoRoomChannel);
    EXPECT_FALSE(Facade->IsNetworkObjectManagerPaused(Channel));
}

// An RTT of 0 stands for a room whose clock has had no answer yet, and -1 for a channel without a
// room. Periods are in milliseconds, so the default of 10000 is ten seconds, and a negative period
// is stored as given.
TEST_F(NolvaFacadeRelayTest, TheClockStartsUnsynchronisedAndAPeriodOfZeroAsksAtEveryFrame)
{
    EXPECT_EQ(Facade->GetSyncRTT(Channel), 0);
    EXPECT_EQ(Facade->GetSyncTimePeriod(Channel), 10000);
    EXPECT_EQ(Facade->GetSyncRTT(NoRoomChannel), -1);
    EXPECT_EQ(Facade->GetSyncTimePeriod(NoRoomChannel), -1);
    Facade->SetSyncTimePeriod(NoRoomChannel, 0);
    EXPECT_EQ(Facade->GetSyncTimePeriod(NoRoomChannel), -1);

    Facade->SetSyncTimePeriod(Channel, -20);
    EXPECT_EQ(Facade->GetSyncTimePeriod(Channel), -20);
    Facade->SetSyncTimePeriod(Channel, 0);
    EXPECT_EQ(Facade->GetSyncTimePeriod(Channel), 0);
    const int Before = SyncRequests;
    int Frames = 0;
    // The increment stands first in the condition so that each evaluation is counted, including
    // those that end the wait or come before the tenth request.
    ASSERT_TRUE(PumpUntil([&] { return ++Frames > 1 && SyncRequests - Before >= 10; }));
    // One request per pump, none more: the server cannot have seen more than were sent.
    EXPECT_LE(SyncRequests - Before, Frames);
}

// The peer's objects reach this member through a spawner of their type; while paused, the copies are made
// but not completed, and the unpause completes them in ascending instance id.
TEST_F(NolvaFacadeRelayTest, WhilePausedTheCopiesOfThePeersObjectsWaitForTheUnpause)
{
    using nolva::client::ingame::test::TestNetworkObject;
    using nolva::client::ingame::test::TestSpawner;
    constexpr int32 Type = 11;
    std::vector<std::string> Log;
    const auto Spawner = std::make_shared<TestSpawner>(Type, Log);
    const auto Objects = Context()->GetNetworkObjectManager();
    Objects->RegisterSpawner(Type, Spawner);
    Facade->PauseNetworkObjectManager(Channel);

    // The peer's originals write to a log of their own. With a shared one, their initialisations
    // would mix with those of the copies, which this test puts in order.
    std::vector<std::string> PeerLog;
    // Two objects are the fewest that can show an order of completion.
    for (int Made = 0; Made < 2; ++Made)
        PeerContext->GetNetworkObjectManager()->CreateNetworkObject(
            std::make_shared<TestNetworkObject>(Type, PeerLog));
    ASSERT_TRUE(PumpUntil([&] { return Objects->GetNetworkObjects().size() == 2; }));
    // The spawner's calls and the copies' initialisations, in order.
    const auto Steps = [&]
    {
        std::vector<std::string> Kept;
        // "Instance" matches both CreateDeferredInstance and CompleteInstance. Other lines are
        // left out, so further logging by the test objects does not upset the comparisons.
        for (const std::string& Line : Log)
            if (Line.find("Instance") != std::string::npos || Line.find(" OnInit") != std::string::npos)
                Kept.push_back(Line);
        return Kept;
    };
    EXPECT_EQ(Steps(), (std::vector<std::string>{"CreateDeferredInstance", "CreateDeferredInstance"}));
    std::vector<std::string> Expected;
    // The expected steps follow the map's own order. For two copies they are CompleteInstance, the
    // first OnInit, CompleteInstance, the second OnInit: each copy is finished before the next is
    // begun.
    for (const auto& [Id, Object] : Objects->GetNetworkObjects())
    {
        EXPECT_FALSE(Object->IsInitialized());
        // No actor stands for a kit object of another kind.
        EXPECT_EQ(Facade->GetObjectFromNetworkId(Id, Channel), nullptr);
        Expected.push_back("CompleteInstance");
        Expected.push_back(static_cast<TestNetworkObject&>(*Object).name + " OnInit");
    }
    // Drops the two creation lines, so what Steps returns next is the work of the unpause alone. A
    // copy created a second time would show up there.
    Log.clear();
    // Nothing is pumped between this call and the checks, so the copies have to be completed
    // before it returns.
    Facade->UnpauseNetworkObjectManager(Channel);
    EXPECT_FALSE(Facade->IsNetworkObjectManagerPaused(Channel));
    for (const auto& [Id, Object] : Objects->GetNetworkObjects())
        EXPECT_TRUE(Object->IsInitialized());
    EXPECT_EQ(Steps(), Expected);
}

// Senders and registrations derive the id alike: the hash of the name's UTF-8 bytes.
TEST(NolvaProcedureIdTest, AProcedureIdIsTheHashOfTheNamesUtf8Bytes)
{
    struct Case
    {
        const char16_t* Name;
        const char* Utf8;
    };
    // The last two names tell UTF-8 from other encodings: U+00FC becomes the two bytes C3 BC, and
    // U+706B the three bytes E7 81 AB. A hex escape runs on over following hex digits, and "\xbc"
    // ends properly here because 'n' is not one.
    const Case Cases[] = {{u"Fire", "Fire"},
                          {u"OnHit_2", "OnHit_2"},
                          {u"Z\u00fcnden", "Z\xc3\xbcnden"},
                          {u"\u706b", "\xe7\x81\xab"}};
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Utf8);
        EXPECT_EQ(UNolvaNetworkFacade::ProcedureIdOf(FString(C.Name)),
                  nolva::net::object::SuperFastHash(C.Utf8));
    }
    EXPECT_EQ(UNolvaNetworkFacade::ProcedureIdOf(FString()), 0);
    // Names are case-sensitive as procedure ids, although FString's own == ignores case.
    EXPECT_NE(UNolvaNetworkFacade::ProcedureIdOf(FString(u"fire")),
              UNolvaNetworkFacade::ProcedureIdOf(FString(u"Fire")));
}

// Derives straight from FRelayRoomWorld because NolvaFacadeRelayTest opens its room in SetUp, too
// early for a test that chooses how the room is opened.
class NolvaFacadeRelayPausedRoomTest : public FRelayRoomWorld
{
};

TEST_F(NolvaFacadeRelayPausedRoomTest, ARoomOpenedPausedStartsPaused)
{
    OpenRoom(true);
    EXPECT_TRUE(Facade->IsNetworkObjectManagerPaused(Channel));
    Facade->UnpauseNetworkObjectManager(Channel);
    EXPECT_FALSE(Facade->IsNetworkObjectManagerPaused(Channel));
}

class NolvaFacadeRelaySkewedClockTest : public FRelayRoomWorld
{
protected:
    // Sets the server's clock 1.5 seconds ahead of this machine's, far enough to tell a
    // synchronised time from the local one.
    void Configure(nolva::devserver::DevServerConfig& Config) override { Config.m_clockSkewMs = 1500; }
};

TEST_F(NolvaFacadeRelaySkewedClockTest, TheSynchronisedTimeIsTheServersClock)
{
    OpenRoom();
    // A request at the next pump, then none for a minute: a newer request would replace it before its answer.
    Library::SetSyncTimePeriod(World(), Channel, 0);
    ASSERT_TRUE(PumpUntil([&] { return SyncRequests > 0; }));
    Library::SetSyncTimePeriod(World(), Channel, 60000);
    const auto Clock = Context()->GetSyncTimeClient();
    // An offset of 0 means no answer has been taken in yet. The wait depends on the configured
    // skew, as with equal clocks the offset could stay 0.
    ASSERT_TRUE(PumpUntil([&] { return Clock->GetOffset() != 0; }));

    // Both readings are bracketed by local times, so the time that passes between these lines
    // cannot fail the checks.
    const FDateTime Before = FDateTime::UtcNow();
    const FDateTime Synchronised = Library::GetSynchronizedTime(World(), Channel);
    // The next channel has no room and therefore no offset, so the result must be plain local UTC
    // time.
    const FDateTime Unsynchronised = Library::GetSynchronizedTime(World(), Channel + 1);
    const FDateTime After = FDateTime::UtcNow();
    // The offset is measured to within half the round trip and a millisecond of rounding.
    const int64 Slack = (Library::GetSyncRTT(World(), Channel) / 2 + 1) * ETimespan::TicksPerMillisecond;
    const int64 Ahead = 1500 * ETimespan::TicksPerMillisecond;
    // The skew of 1500 ms is 15,000,000 ticks. The lower bound starts from the earlier local time
    // and the upper one from the later, each widened by the slack.
    EXPECT_GE(Synchronised.GetTicks(), Before.GetTicks() + Ahead - Slack);
    EXPECT_LE(Synchronised.GetTicks(), After.GetTicks() + Ahead + Slack);
    EXPECT_GE(Unsynchronised, Before);
    EXPECT_LE(Unsynchronised, After);
}

} // namespace
