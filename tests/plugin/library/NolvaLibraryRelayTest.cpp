// The library's relays, procedure calls, network-id lookups, instantiation pause and clock: what they do
// before initialisation and after a stop, the eight relay forms reaching a plain kit client in the same room,
// the refusals that send nothing, the reading of network-id texts, and the group's reflected signatures.
#include "NolvaBlueprintFunctionLibrary.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "GameFramework/Actor.h"
#include "Library/NolvaNetworkIdText.h"
#include "NolvaUtf8.h"
#include "UObject/UnrealType.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayMessage.h"
#include "net/object/WrapperObjectImpl.h"
#include "plugin/support/ReflectedNames.h"
#include "plugin/support/RelayRoomWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::net::object::MetaClass;
using nolva::net::object::MetaClassT;
using nolva::net::object::ToObject;
using namespace nolva::client::room::message;

// The ten procedure-call forms, each with one argument, to the procedure "Fire".
void CallEverySendRpc(const UObject* W, const AActor* Target, const FNolvaRoomMember& Member)
{
    // The calls hand nothing back to check, so callers judge them by their effects: the connection
    // count, the probe's calls, or what the server received before a marker.
    const FString Name(TEXT("Fire"));
    const TArray<FNolvaRelayArg> Args = {FNolvaRelayArg{ToObject(1)}};
    const ECullingMode Culled = ECullingMode::OnlyVisiblePlayers;
    Library::SendRpc(W, Target, Member, Name, Args);
    Library::SendRpcCulled(W, Target, Member, Name, Culled, Args);
    Library::SendRpcToAll(W, Target, Name, Args);
    Library::SendRpcToAllCulled(W, Target, Name, Culled, Args);
    Library::SendRpcToObjectOwner(W, Target, Name, Args);
    Library::SendRpcToObjectOwnerCulled(W, Target, Name, Culled, Args);
    Library::SendRpcToOtherMembers(W, Target, Name, Args);
    Library::SendRpcToOtherMembersCulled(W, Target, Name, Culled, Args);
    Library::SendRpcToRoomOwner(W, Target, Name, Args);
    Library::SendRpcToRoomOwnerCulled(W, Target, Name, Culled, Args);
}

// Same class and value, containers element by element (they compare their elements by address).
bool SameContent(const ObjectPtr& A, const ObjectPtr& B)
{
    using nolva::net::object::ObjectMapObject;
    using nolva::net::object::ObjectVectorObject;
    // Two null pointers are equal, and a null never equals an object. From here on both can be
    // dereferenced.
    if (!A || !B)
        return A == B;
    // Has to come before the casts below: only A is cast with a check, and B's unchecked cast is
    // valid because the classes are known to match.
    if (A->GetMetaClass() != B->GetMetaClass())
        return false;
    if (const auto VectorA = std::dynamic_pointer_cast<ObjectVectorObject>(A))
    {
        const auto& X = VectorA->m_value;
        const auto& Y = std::static_pointer_cast<ObjectVectorObject>(B)->m_value;
        // With both end iterators given, std::equal also compares the lengths, so {1, 2} differs
        // from {1, 2, 3}. Elements come back through this function, which covers nested containers
        // and null elements.
        return std::equal(X.begin(), X.end(), Y.begin(), Y.end(), SameContent);
    }
    if (const auto MapA = std::dynamic_pointer_cast<ObjectMapObject>(A))
    {
        // Pairs are compared in iteration order, key and value each by content. Two maps with the
        // same pairs in another order count as different.
        const auto& X = MapA->m_value;
        const auto& Y = std::static_pointer_cast<ObjectMapObject>(B)->m_value;
        return std::equal(X.begin(), X.end(), Y.begin(), Y.end(),
                          [](const auto& P, const auto& Q)
                          { return SameContent(P.first, Q.first) && SameContent(P.second, Q.second); });
    }
    // Reached by classes other than the two containers, whose values Compare can judge itself.
    return A->Compare(*B) == 0;
}

// The group's callable functions with their results as rule 4 gives them without a facade.
class NolvaLibraryRelayWithoutFacadeTest : public FPluginTestWorld
{
protected:
    // Calls every function of the group; each result is checked against the no-facade value.
    void CallEveryFunction(AActor* Target)
    {
        const UObject* W = World();
        const FNolvaRelayArg Message{ToObject(1)};
        const FNolvaRoomMember Member;
        // Both kinds of delegate are bound, so a success or a failure from one of the relays below
        // would leave an entry in Probe->Calls.
        const auto Relayed = Probe->Bind<FNolvaRoomRelayDelegate>("OnChannel");
        const auto Direct = Probe->Bind<FNolvaRoomDirectRelayDelegate>("OnChannel");
        const auto Failed = Probe->Failure();
        const ECullingMode Culled = ECullingMode::OnlyVisiblePlayers;

        Library::DirectRelayMessage(W, 1, Message, Member, Direct, Failed);
        Library::DirectRelayMessageCulled(W, 1, Message, Member, Culled, Direct, Failed);
        Library::DirectRelayMessageCulledWithReliable(W, 1, true, Message, Member, Culled, Direct, Failed);
        Library::DirectRelayMessageWithReliable(W, 1, true, Message, Member, Direct, Failed);
        const FNolvaNetworkId Id = Library::GetNetworkIdFromObject(W, Target);
        // Without a facade an id reads as -1 in both its number and its text, with or without a
        // target actor.
        EXPECT_EQ(Id.NumericId, -1);
        EXPECT_EQ(Id.StringId, FString(TEXT("-1")));
        EXPECT_EQ(Library::GetObjectFromNetworkId(W, FNolvaNetworkId(0), 1), nullptr);
        EXPECT_EQ(Library::GetObjectFromNetworkIdString(W, FString(TEXT("0")), 1), nullptr);
        EXPECT_EQ(Library::GetSyncRTT(W, 1), -1);
        EXPECT_EQ(Library::GetSyncTimePeriod(W, 1), -1);
        // Without a facade the synchronised time is the local UTC clock. Reading that clock before
        // and after the call brackets the result, so the check needs no tolerance.
        const FDateTime Before = FDateTime::UtcNow();
        const FDateTime Time = Library::GetSynchronizedTime(W, 1);
        const FDateTime After = FDateTime::UtcNow();
        EXPECT_GE(Time, Before);
        EXPECT_LE(Time, After);
        EXPECT_FALSE(Library::IsNetworkObjectManagerPaused(W, 1));
        // The pause has nothing to act on and is not remembered, so the query right after it still
        // answers false.
        Library::PauseNetworkObjectManager(W, 1);
        EXPECT_FALSE(Library::IsNetworkObjectManagerPaused(W, 1));
        Library::RelayMessage(W, 1, Message, Relayed, Failed);
        Library::RelayMessageCulled(W, 1, Message, Culled, Relayed, Failed);
        Library::RelayMessageCulledWithReliable(W, 1, true, Message, Culled, Relayed, Failed);
        Library::RelayMessageWithReliable(W, 1, true, Message, Relayed, Failed);
        CallEverySendRpc(W, Target, Member);
        Library::SetSyncTimePeriod(W, 1, 0);
        // Setting the period is dropped in the same way: the getter keeps answering -1 and not the
        // 0 just passed.
        EXPECT_EQ(Library::GetSyncTimePeriod(W, 1), -1);
        Library::UnpauseNetworkObjectManager(W, 1);
        // Lets a few frames pass so that a delegate deferred to a later tick would also be caught.
        // Calls is not cleared between rounds, so it must stay empty over the whole test.
        TickFrames(5);
        EXPECT_TRUE(Probe->Calls.empty());
    }
};

TEST_F(NolvaLibraryRelayWithoutFacadeTest, BeforeInitialisationAndAfterAStopEveryFunctionDoesNothing)
{
    AActor* Target = World()->SpawnActor<AActor>();
    ASSERT_NE(Target, nullptr);
    // The cast gives both list elements the type AActor*, without which the element type of the
    // list could not be deduced.
    for (AActor* Each : {static_cast<AActor*>(nullptr), Target})
    {
        SCOPED_TRACE(Each ? "an actor as target" : "no target");
        CallEveryFunction(Each);
    }
    // Checked before Initialize, so it speaks for the two rounds without a facade alone.
    EXPECT_EQ(Server->GetConnectionCount(), 0u);

    // Goes through a full start and stop, because a facade that has been torn down is another
    // state than one that never existed. The round after it must give the same results.
    ASSERT_NE(Initialize(), nullptr);
    Library::StopNolvaNetwork(World());
    ASSERT_EQ(GetNetworkFacadeInstance(), nullptr);
    SCOPED_TRACE("after a stop");
    CallEveryFunction(Target);
}

class NolvaLibraryRelayTest : public FRelayRoomWorld
{
protected:
    void SetUp() override
    {
        FRelayRoomWorld::SetUp();
        // Runs after the base SetUp, so the tests of this fixture start with a room already open.
        OpenRoom();
    }
    // Relays keep their order: once the marker relayed after some calls reaches the peer, whatever those
    // calls sent has reached it too. Returns what the server received from the facade before the marker.
    std::vector<const MetaClass*> SentBeforeMarker()
    {
        // Remembered before the marker goes out, because a test may already have relays in Heard;
        // growth beyond this size is the signal to stop waiting. The marker's delegates are
        // unbound, so the probe's records stay as the test left them.
        const size_t Before = Heard.size();
        Library::RelayMessage(World(), Channel, FNolvaRelayArg{ToObject(std::string("marker"))},
                              FNolvaRoomRelayDelegate(), FNolvaErrorCodeFailureDelegate());
        EXPECT_TRUE(PumpUntil([&] { return Heard.size() > Before; }));
        // A copy, so Received keeps its contents. A test that wants just the messages of its own
        // calls has to clear Received before making them.
        std::vector<const MetaClass*> Sent = Received;
        EXPECT_FALSE(Sent.empty());
        // The last message received is the marker itself; what remains belongs to the calls before
        // it.
        if (!Sent.empty())
            Sent.pop_back();
        // Takes the marker out of the peer's list too, so a test can go on to expect that Heard is
        // empty.
        Heard.pop_back();
        return Sent;
    }
};

// The four combinations of having a culling mode and having a reliability flag; with the direct
// flag of FRelayCase they name the eight relay functions.
enum class EForm
{
    Plain,
    Culled,
    CulledWithReliable,
    WithReliable
};

struct FRelayCase
{
    const char* Name;
    bool Direct;
    EForm Form;
    // Class of the message the server should receive. It depends on the direct flag and on culling
    // but not on reliability, and it is compared as a pointer to the class's single instance.
    const MetaClass* Sent;
};

// Makes one call, chosen by the row. Both delegate types are bound to "OnChannel", so a success
// looks the same in the probe for room relays and direct relays, and one set of checks serves all
// eight forms.
void CallRelay(const UObject* W, int32 Channel, const FRelayCase& C, const FNolvaRelayArg& Message,
               const FNolvaRoomMember& Member, UNolvaDelegateProbe& Probe)
{
    const ECullingMode Culled = ECullingMode::OnlyVisiblePlayers;
    const auto Failed = Probe.Failure();
    if (C.Direct)
    {
        const auto Done = Probe.Bind<FNolvaRoomDirectRelayDelegate>("OnChannel");
        switch (C.Form)
        {
        case EForm::Plain: Library::DirectRelayMessage(W, Channel, Message, Member, Done, Failed); break;
        case EForm::Culled:
            Library::DirectRelayMessageCulled(W, Channel, Message, Member, Culled, Done, Failed);
            break;
        case EForm::CulledWithReliable:
            // The flag is false here and true in the form without culling, so both values are
            // passed in the course of a run; the room relays below do the same.
            Library::DirectRelayMessageCulledWithReliable(W, Channel, false, Message, Member, Culled, Done,
                                                          Failed);
            break;
        case EForm::WithReliable:
            Library::DirectRelayMessageWithReliable(W, Channel, true, Message, Member, Done, Failed);
            break;
        }
        return;
    }
    const auto Done = Probe.Bind<FNolvaRoomRelayDelegate>("OnChannel");
    switch (C.Form)
    {
    case EForm::Plain: Library::RelayMessage(W, Channel, Message, Done, Failed); break;
    case EForm::Culled: Library::RelayMessageCulled(W, Channel, Message, Culled, Done, Failed); break;
    case EForm::CulledWithReliable:
        Library::RelayMessageCulledWithReliable(W, Channel, false, Message, Culled, Done, Failed);
        break;
    case EForm::WithReliable:
        Library::RelayMessageWithReliable(W, Channel, true, Message, Done, Failed);
        break;
    }
}

// The order matters to the delivery test, which pairs the rows by position with its list of
// messages. A row added here needs a message added there.
std::vector<FRelayCase> RelayCases()
{
    const MetaClass* Room = MetaClassT<RoomRelayMessage>::GetInstance();
    const MetaClass* RoomCulled = MetaClassT<RoomRelayCulledMessage>::GetInstance();
    const MetaClass* Member = MetaClassT<RoomDirectRelayMessage>::GetInstance();
    const MetaClass* MemberCulled = MetaClassT<RoomDirectRelayCulledMessage>::GetInstance();
    return {
        {"RelayMessage", false, EForm::Plain, Room},
        {"RelayMessageCulled", false, EForm::Culled, RoomCulled},
        {"RelayMessageCulledWithReliable", false, EForm::CulledWithReliable, RoomCulled},
        {"RelayMessageWithReliable", false, EForm::WithReliable, Room},
        {"DirectRelayMessage", true, EForm::Plain, Member},
        {"DirectRelayMessageCulled", true, EForm::Culled, MemberCulled},
        {"DirectRelayMessageCulledWithReliable", true, EForm::CulledWithReliable, MemberCulled},
        {"DirectRelayMessageWithReliable", true, EForm::WithReliable, Member},
    };
}

// Pairs eight relay forms with eight different objects, one each, so a single pass covers the
// forms and the kinds of content, from a byte to a text of 1000 characters.
TEST_F(NolvaLibraryRelayTest, EveryRelayFormReachesThePeerFromThisMemberWithTheObjectGiven)
{
    // Relay arguments as the conversions make them (bytes -2, floats -11), and containers.
    const std::vector<ObjectPtr> Messages = {
        ToObject(static_cast<unsigned char>(200)),
        ToObject(-42),
        ToObject(1.5f),
        ToObject(true),
        ToObject(std::string("gr\xc3\xbc\xc3\x9f")),
        ToObject(std::vector<int>{1, 2, 3}),
        std::make_shared<nolva::net::object::ObjectMapObject>(
            nolva::net::object::ObjectMap{{ToObject("x"), ToObject(2.25f)}}),
        ToObject(std::string(1000, 'm')),
    };
    // Serves as the index of the next message and as the number of forms run. The check at() makes
    // turns a surplus form into an exception, and the comparison after the loop finds a surplus
    // message.
    size_t Count = 0;
    for (const FRelayCase& C : RelayCases())
    {
        SCOPED_TRACE(C.Name);
        // The four records are emptied for each form because the checks below compare whole lists;
        // a leftover from the previous form would fail them.
        Probe->Calls.clear();
        Probe->Channels.clear();
        Heard.clear();
        Received.clear();
        const ObjectPtr Object = Messages.at(Count);
        CallRelay(World(), Channel, C, FNolvaRelayArg{Object}, PeerMember(), *Probe);
        EXPECT_TRUE(Probe->Calls.empty()); // answered inside a later pump
        // Waits for both ends, the sender's answer and the peer's copy, since the test takes no
        // view on which arrives first.
        ASSERT_TRUE(PumpUntil([&] { return !Probe->Calls.empty() && !Heard.empty(); }));
        EXPECT_EQ(Probe->Calls, std::vector<std::string>{"OnChannel"});
        EXPECT_EQ(Probe->Channels, std::vector<int32>{Channel});
        // An assertion, because the lines below index Heard[0]; it also rules out a relay
        // delivered twice.
        ASSERT_EQ(Heard.size(), 1u);
        EXPECT_EQ(Heard[0].Direct, C.Direct);
        // The sender the peer sees must be the facade's own member in this room, compared by its
        // uid.
        EXPECT_TRUE(SameUid(Heard[0].From, UidOf(Context())));
        ASSERT_NE(Heard[0].Message, nullptr);
        // Compared by content: the peer's object was decoded from the wire and is another object
        // than the one sent.
        EXPECT_TRUE(SameContent(Heard[0].Message, Object));
        // One message of the right class and nothing beside it. A culled form sent as a plain
        // relay would still reach the peer and be noticed only here.
        EXPECT_EQ(Received, std::vector<const MetaClass*>{C.Sent});
        ++Count;
    }
    EXPECT_EQ(Count, Messages.size());
}

// An argument without a value is no error for either kind of relay: the success delegate runs and
// the peer hears a relay whose message is null.
TEST_F(NolvaLibraryRelayTest, AnEmptyRelayArgumentRelaysANullObject)
{
    Library::RelayMessage(World(), Channel, FNolvaRelayArg{},
                          Probe->Bind<FNolvaRoomRelayDelegate>("OnChannel"), Probe->Failure());
    Library::DirectRelayMessage(World(), Channel, FNolvaRelayArg{}, PeerMember(),
                                Probe->Bind<FNolvaRoomDirectRelayDelegate>("OnChannel"), Probe->Failure());
    ASSERT_TRUE(PumpUntil([&] { return Probe->Calls.size() == 2 && Heard.size() == 2; }));
    EXPECT_EQ(Probe->Calls, (std::vector<std::string>{"OnChannel", "OnChannel"}));
    for (const FHeardRelay& Relay : Heard)
        EXPECT_EQ(Relay.Message, nullptr);
}

// Each refusal reaches the failure delegate before the call returns, and nothing goes out.
TEST_F(NolvaLibraryRelayTest, RelaysWithoutARoomOrToAMemberWithoutAModelFailAtOnceAndSendNothing)
{
    // The category matters as much as the code: the missing room is reported under NolvaUESDK, the
    // member without a model under NolvaClient.
    const Failure NoRoom{202, ENolvaErrorCategory::NolvaUESDK};
    const Failure NoMember{5005, ENolvaErrorCategory::NolvaClient};
    for (const FRelayCase& C : RelayCases())
    {
        SCOPED_TRACE(C.Name);
        Probe->Calls.clear();
        Probe->Failures.clear();
        // The next channel number has no room, while the peer is a real member, so the missing
        // room is the one reason to refuse.
        CallRelay(World(), Channel + 1, C, FNolvaRelayArg{ToObject(1)}, PeerMember(), *Probe);
        // Read straight after the call with no pump in between, which is what shows that the
        // refusal comes at once.
        EXPECT_EQ(Probe->Failures, std::vector<Failure>{NoRoom});
        // Room relays take no member, so the two cases below apply to direct relays alone.
        if (!C.Direct)
            continue;
        // A default-made member on the channel that does have a room: now the member is the
        // reason.
        CallRelay(World(), Channel, C, FNolvaRelayArg{ToObject(2)}, FNolvaRoomMember(), *Probe);
        // The room comes first: a default member on a channel without a room is 202.
        CallRelay(World(), Channel + 1, C, FNolvaRelayArg{ToObject(3)}, FNolvaRoomMember(), *Probe);
        // The records are not cleared between the three calls, so the list also shows their order,
        // with one failure for each call.
        EXPECT_EQ(Probe->Failures, (std::vector<Failure>{NoRoom, NoMember, NoRoom}));
        EXPECT_EQ(Probe->Calls, (std::vector<std::string>{"OnFailure", "OnFailure", "OnFailure"}));
    }
    // Drops what the server received earlier, so the marker helper reports just what comes in from
    // here on; the probe is emptied so that a late second answer would be seen.
    Received.clear();
    Probe->Calls.clear();
    EXPECT_TRUE(SentBeforeMarker().empty());
    EXPECT_TRUE(Heard.empty());
    EXPECT_TRUE(Probe->Calls.empty());
}

// The kit answers a relay sent before the stop; the stopped facade runs neither delegate. Answers come in
// order, so a later relay's own answer tells that the first one has been handled.
TEST_F(NolvaLibraryRelayTest, ARelayAnsweredAfterAStopRunsNoDelegate)
{
    // Client and context are taken before the stop and used after it, since the test itself has to
    // keep the old connection going to let the answers arrive.
    const auto OldClient = Facade->GetClient();
    const RoomContextPtr OldContext = Context();
    Library::RelayMessage(World(), Channel, FNolvaRelayArg{ToObject(1)},
                          Probe->Bind<FNolvaRoomRelayDelegate>("OnChannel"), Probe->Failure());
    Library::DirectRelayMessage(World(), Channel, FNolvaRelayArg{ToObject(2)}, PeerMember(),
                                Probe->Bind<FNolvaRoomDirectRelayDelegate>("OnChannel"), Probe->Failure());
    Library::StopNolvaNetwork(World());
    bool Answered = false;
    // Sent straight through the old context with a callback of its own, because the library no
    // longer has a facade to relay with. Its answer comes after those of the two relays before it.
    OldContext->SendRoomRelay(
        true, ToObject(3), [&](auto) { Answered = true; }, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // Polled by hand inside the wait; without this the answer to the third relay would not
            // be handled and Answered would stay false.
            OldClient->Poll();
            return Answered;
        }));
    // The two library relays and the one sent here all reached the peer, so the delegates stayed
    // silent although the relays themselves went through.
    EXPECT_EQ(Heard.size(), 3u);
    EXPECT_TRUE(Probe->Calls.empty());
}

// Without the target's replicator component there is no network object to address.
TEST_F(NolvaLibraryRelayTest, ProcedureCallsAndIdsNeedTheTargetsNetworkObject)
{
    AActor* Plain = World()->SpawnActor<AActor>();
    ASSERT_NE(Plain, nullptr);
    // Emptied so that the check after the loop covers just the procedure calls made here.
    Received.clear();
    for (AActor* Target : {static_cast<AActor*>(nullptr), Plain})
    {
        SCOPED_TRACE(Target ? "an actor without a replicator" : "no target");
        const UObject* W = World();
        // Both targets lack a network object, so the ten calls must send nothing; the marker
        // helper below confirms it without waiting for a fixed time.
        CallEverySendRpc(W, Target, PeerMember());
        const FNolvaNetworkId Id = Library::GetNetworkIdFromObject(W, Target);
        EXPECT_EQ(Id.NumericId, -1);
        EXPECT_EQ(Id.StringId, FString(TEXT("-1")));
    }
    EXPECT_TRUE(SentBeforeMarker().empty());
    EXPECT_TRUE(Heard.empty());
    // No object on the channel has these ids.
    EXPECT_EQ(Library::GetObjectFromNetworkIdString(World(), FString(TEXT("42")), Channel), nullptr);
    EXPECT_EQ(Library::GetObjectFromNetworkId(World(), FNolvaNetworkId(42), Channel), nullptr);
    // The channel without a room gives the same null as an unknown id, so a caller cannot tell the
    // two apart by the result.
    EXPECT_EQ(Library::GetObjectFromNetworkId(World(), FNolvaNetworkId(42), Channel + 1), nullptr);
}

TEST_F(NolvaLibraryRelayTest, ThePauseAndTheClockForwardToTheChannelsContext)
{
    const UObject* W = World();
    EXPECT_FALSE(Library::IsNetworkObjectManagerPaused(W, Channel));
    Library::PauseNetworkObjectManager(W, Channel);
    EXPECT_TRUE(Library::IsNetworkObjectManagerPaused(W, Channel));
    // Looks past the library at the channel's own object manager: the pause is its deferral of
    // instantiation and not a flag kept by the library.
    EXPECT_TRUE(Context()->GetNetworkObjectManager()->IsDeferringInstantiation());
    Library::UnpauseNetworkObjectManager(W, Channel);
    EXPECT_FALSE(Library::IsNetworkObjectManagerPaused(W, Channel));

    // A channel with a room starts with a round-trip time of 0, whereas -1 below means that there
    // is no room on the channel.
    EXPECT_EQ(Library::GetSyncRTT(W, Channel), 0);
    EXPECT_EQ(Library::GetSyncTimePeriod(W, Channel), 10000);
    Library::SetSyncTimePeriod(W, Channel, 250);
    EXPECT_EQ(Library::GetSyncTimePeriod(W, Channel), 250);
    // Read from the context's own clock client, so the new period has reached the object that uses
    // it and does not merely come back from the library's getter.
    EXPECT_EQ(Context()->GetSyncTimeClient()->GetPeriod(), 250);
    EXPECT_EQ(Library::GetSyncRTT(W, Channel + 1), -1);
    EXPECT_EQ(Library::GetSyncTimePeriod(W, Channel + 1), -1);
}

// The same room and peer, but with a server that refuses larger relays, so the refusal comes from
// the server and not from the checks made before sending.
class NolvaLibraryRelayRefusedTest : public NolvaLibraryRelayTest
{
protected:
    void Configure(nolva::devserver::DevServerConfig& Config) override
    {
        // The 200 characters of the test's message exceed this limit, while the short marker text
        // still gets through, which the check at the end depends on.
        Config.m_rooms.m_maxRelayPayloadBytes = 64;
    }
};

// The server's refusal reaches the failure delegate with its code, inside a later pump.
TEST_F(NolvaLibraryRelayRefusedTest, ARelayTheServerRefusesReportsTheServersCode)
{
    const FNolvaRelayArg TooLong{ToObject(std::string(200, 'x'))};
    for (const FRelayCase& C : RelayCases())
    {
        SCOPED_TRACE(C.Name);
        Probe->Calls.clear();
        Probe->Failures.clear();
        CallRelay(World(), Channel, C, TooLong, PeerMember(), *Probe);
        // Nothing has been reported yet when the call returns, in contrast to the local refusals,
        // which arrive before it does.
        EXPECT_TRUE(Probe->Calls.empty());
        ASSERT_TRUE(PumpUntil([&] { return !Probe->Calls.empty(); }));
        EXPECT_EQ(Probe->Calls, std::vector<std::string>{"OnFailure"});
        // The code comes from the server but is reported under the NolvaClient category, like the
        // member error found locally.
        EXPECT_EQ(Probe->Failures, (std::vector<Failure>{{7, ENolvaErrorCategory::NolvaClient}}));
    }
    // Used here only as a barrier, so its result is ignored: the refused messages did reach the
    // server. Once the marker has come through, a refused relay passed on to the peer would be in
    // Heard.
    SentBeforeMarker();
    EXPECT_TRUE(Heard.empty());
}

// Leading white space is skipped, one sign is accepted, and digits are read up to the first other
// character: " 42abc" gives 42 and "0x1F" gives 0, as reading stops at the x. Text without a
// number gives 0 as well, so 0 does not tell a bad text from a real zero.
TEST(NolvaNetworkIdTextTest, TextsAreReadAsStrtollReadsThemInBaseTen)
{
    // The bounds double as overflow results: twenty nines do not fit 64 bits and are clamped to
    // the maximum, or to the minimum with a minus sign, and do not wrap around.
    constexpr int64 Max = std::numeric_limits<int64>::max();
    constexpr int64 Min = std::numeric_limits<int64>::min();
    struct Case
    {
        const char16_t* Text;
        int64 Id;
    };
    const Case Cases[] = {
        {u"42", 42},
        {u" 42abc", 42},
        {u"\t\n\v\f\r 7", 7},
        {u"-17", -17},
        {u"+5", 5},
        {u"007", 7},
        {u"12 34", 12},
        {u"4.9", 4},
        {u"0x1F", 0},
        {u"", 0},
        {u"abc", 0},
        {u"-", 0},
        {u" +", 0},
        {u"- 3", 0},
        {u"9223372036854775807", Max},
        {u"99999999999999999999", Max},
        {u"-9223372036854775808", Min},
        {u"-99999999999999999999", Min},
        {u"\u00a012", 0}, // a no-break space is no C white space
        {u"٤٢", 0},       // nor are other scripts' digits
    };
    for (const Case& C : Cases)
    {
        // Labels a failure with the text itself, converted to UTF-8 because some rows lie outside
        // ASCII.
        SCOPED_TRACE(ToUtf8(FString(C.Text)));
        EXPECT_EQ(ParseNetworkIdText(FString(C.Text)), C.Id);
    }
}

// Checks names and their order only; unlike the master-server group's test, it does not look at
// how the parameters are passed.
TEST(NolvaLibraryRelayReflectionTest, TheGroupsFunctionsHaveTheirNamesParametersAndKind)
{
    struct Case
    {
        const char* Name;
        // The names after the world context, in declaration order, with ReturnValue last for a
        // function that returns something.
        std::vector<std::string> Parameters;
    };
    const std::string Ok = "successCallback", Fail = "failureCallback";
    const Case Cases[] = {
        {"DirectRelayMessage", {"channelId", "message", "member", Ok, Fail}},
        {"DirectRelayMessageCulled", {"channelId", "message", "member", "cullingMode", Ok, Fail}},
        {"DirectRelayMessageCulledWithReliable",
         {"channelId", "isReliable", "message", "member", "cullingMode", Ok, Fail}},
        {"DirectRelayMessageWithReliable", {"channelId", "isReliable", "message", "member", Ok, Fail}},
        {"GetNetworkIdFromObject", {"target", "ReturnValue"}},
        {"GetObjectFromNetworkId", {"networkId", "channel", "ReturnValue"}},
        {"GetObjectFromNetworkIdString", {"networkId", "channel", "ReturnValue"}},
        {"GetSyncRTT", {"channelId", "ReturnValue"}},
        {"GetSyncTimePeriod", {"channelId", "ReturnValue"}},
        {"GetSynchronizedTime", {"channelId", "ReturnValue"}},
        {"IsNetworkObjectManagerPaused", {"channelId", "ReturnValue"}},
        {"PauseNetworkObjectManager", {"channelId"}},
        {"RelayMessage", {"channelId", "message", Ok, Fail}},
        {"RelayMessageCulled", {"channelId", "message", "cullingMode", Ok, Fail}},
        {"RelayMessageCulledWithReliable", {"channelId", "isReliable", "message", "cullingMode", Ok, Fail}},
        {"RelayMessageWithReliable", {"channelId", "isReliable", "message", Ok, Fail}},
        {"SendRpc", {"target", "member", "functionName", "args"}},
        {"SendRpcCulled", {"target", "member", "functionName", "cullingMode", "args"}},
        {"SendRpcToAll", {"target", "functionName", "args"}},
        {"SendRpcToAllCulled", {"target", "functionName", "cullingMode", "args"}},
        {"SendRpcToObjectOwner", {"target", "functionName", "args"}},
        {"SendRpcToObjectOwnerCulled", {"target", "functionName", "cullingMode", "args"}},
        {"SendRpcToOtherMembers", {"target", "functionName", "args"}},
        {"SendRpcToOtherMembersCulled", {"target", "functionName", "cullingMode", "args"}},
        {"SendRpcToRoomOwner", {"target", "functionName", "args"}},
        {"SendRpcToRoomOwnerCulled", {"target", "functionName", "cullingMode", "args"}},
        {"SetSyncTimePeriod", {"channelId", "period"}},
        {"UnpauseNetworkObjectManager", {"channelId"}},
    };
    for (const Case& C : Cases)
    {
        // Put in front here so the rows need not repeat it; a function of this group without a
        // world context would fail the comparison.
        std::vector<std::string> Pins = {"WorldContextObject"};
        Pins.insert(Pins.end(), C.Parameters.begin(), C.Parameters.end());
        // The helper does the checking, and its returned function is not needed here.
        ExpectCallableLibraryFunction(C.Name, Pins);
    }
    // Guards the table itself: a row lost in an edit would otherwise go unnoticed, as the loop
    // would simply check fewer functions.
    EXPECT_EQ(std::size(Cases), 28u);
}

} // namespace
