// nolva-test-instance: the second game instance of a two-process plugin test. It runs the headless game with
// the plugin and the test content on real time, reads commands from stdin and writes what it sees to stdout,
// one line each (InstanceLines.h). Everything else the process prints goes to stderr, so stdout carries only
// protocol lines. The end of stdin quits, so an instance never outlives a test that lost its pipe.
#include "GameFramework/Actor.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"
#include "NolvaSDKTables.h"
#include "Records/NolvaRoomRecords.h"
#include "Replication/NolvaActorSpawner.h"
#include "Replication/NolvaNetworkObject.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/NolvaReplicatorGameTypes.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomRelayNotification.h"
#include "nolva/platform/engine/FloorPlane.h"
#include "nolva/platform/engine/HeadlessGame.h"
#include "nolva/platform/engine/Reflection.h"
#include "platform/engine/EngineTestSupport.h"
#include "plugin/content/GarageContent.h"
#include "plugin/content/TestContent.h"
#include "plugin/instance/InstanceLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using nolva::plugin::test::instance::FInstanceLine;
using Library = UNolvaBlueprintFunctionLibrary;

// The protocol's own copy of the original stdout.
FILE* Protocol = nullptr;

// Each line is flushed at once: stdio buffers a pipe in full blocks, so without the flush a test
// could wait for a line still held in this process. Protocol is null until main has opened it, so
// nothing may be emitted before that.
void Emit(const FInstanceLine& Line)
{
    std::fputs((Line.Format() + "\n").c_str(), Protocol);
    std::fflush(Protocol);
}

// Starts a line about a channel. The line comes back by value with "channel" as its first field,
// so callers chain their own fields behind it.
FInstanceLine Event(const char* Name, int32 Channel)
{
    return FInstanceLine{Name, {}}.With("channel", std::to_string(Channel));
}

// Filled from the command line by main before the command table exists, then only read. The values
// are defaults for commands that leave them out.
struct FSettings
{
    std::string Host = "127.0.0.1";
    // The keys are the protocol words a "connect" command uses, such as "TCP". A protocol with no
    // entry has no default port, so connecting by it without naming one is refused.
    std::map<std::string, int> Ports; // by protocol
    std::string ApplicationId = "plugin-test-app";
};

UWorld* World() { return nolva::platform::engine::FHeadlessGame::Get()->GetWorld(); }

std::string Utf8(const FString& Text) { return TCHAR_TO_UTF8(*Text); }

// The channels whose room this member has opened, for naming the owner of a copy.
std::set<int32>& OpenChannels()
{
    // Listen adds a channel when its room opens and OnLeft takes it out again, so a search for an
    // owner asks only rooms this member is in.
    static std::set<int32> Channels;
    return Channels;
}

// The member of the channel's room whose key is Uid, in the engine record; Id 0 when the room has none.
FNolvaRoomMember MemberOf(int32 Channel, const std::shared_ptr<nolva::client::core::UID>& Uid)
{
    using nolva::client::match::room::model::CustomizableMatchRoomMember;
    // The lookup can stop at each step: no facade, no context for the channel, no room yet, or no
    // key. Each of these ends in the empty record, so callers need no checks of their own.
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    const auto Context = Facade != nullptr ? Facade->GetRoomContext(Channel) : nullptr;
    const auto Room = Context ? Context->GetRoom() : nullptr;
    if (!Room || !Uid)
        return {};
    const auto Found = Room->GetMembers().find(Uid);
    if (Found == Room->GetMembers().end())
        return {};
    return FNolvaRoomMember(std::dynamic_pointer_cast<CustomizableMatchRoomMember>(Found->second));
}

// For notifications that carry the member itself. Nothing is looked up in the room, so the
// "member-left" line does not depend on the leaver still being in the member list.
FNolvaRoomMember MemberOf(const std::shared_ptr<nolva::client::room::model::RoomMember>& Member)
{
    using nolva::client::match::room::model::CustomizableMatchRoomMember;
    const auto Model = std::dynamic_pointer_cast<CustomizableMatchRoomMember>(Member);
    return Model ? FNolvaRoomMember(Model) : FNolvaRoomMember();
}

// "X,Y,Z", each exact ("%.17g").
std::string FormatVector(const FVector& V)
{
    // Seventeen significant digits let a double be read back unchanged. The longest form, such as
    // -1.7976931348623157e+308, has 24 characters, so three of them with two commas and the
    // terminator need 75 of the 96 bytes.
    char Text[96];
    std::snprintf(Text, sizeof Text, "%.17g,%.17g,%.17g", V.X, V.Y, V.Z);
    return Text;
}

// Shared by the room relay and the direct relay handlers, which differ only in the "direct" field.
// A null message gives class "none"; the casts below then yield null as well, so the line ends
// there without text or procedure fields.
void EmitRelay(int32 Channel, bool bDirect, const std::shared_ptr<nolva::client::core::UID>& From,
               const std::shared_ptr<nolva::net::object::Object>& Message)
{
    using StringObject = nolva::net::object::ComparableWrapperObjectImpl<FString, -33>;
    FInstanceLine Line = Event("relay", Channel);
    Line.With("from", std::to_string(MemberOf(Channel, From).Id))
        .With("direct", bDirect ? "1" : "0")
        .With("class", Message ? std::to_string(Message->GetMetaClass()->GetClassId()) : "none");
    if (const auto Text = std::dynamic_pointer_cast<StringObject>(Message))
        Line.With("text", Utf8(Text->m_value));
    // A remote procedure call: which object's procedure, by its hash, and its first vector argument.
    if (const auto Call = std::dynamic_pointer_cast<nolva::client::ingame::rpc::message::RpcMessage>(Message))
    {
        using VectorObject = nolva::net::object::ComparableWrapperObjectImpl<FVector, -36>;
        Line.With("instance", std::to_string(Call->m_instanceId))
            .With("procedure", std::to_string(Call->m_procedureHash));
        // Arguments of other kinds fail the cast and are passed over. The break keeps the line to
        // one "vector" field even when the call carries several.
        for (const auto& Argument : Call->m_arguments.m_value)
            if (const auto Vector = std::dynamic_pointer_cast<VectorObject>(Argument))
            {
                Line.With("vector", FormatVector(Vector->m_value));
                break;
            }
    }
    Emit(Line);
}

// What this member hears in the channel's room, from the moment its room opens.
void Listen(int32 Channel)
{
    // Called from OnRoomOpen. When any link to the room client is absent it returns without a
    // line, and the channel is not counted as open.
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    const auto Context = Facade != nullptr ? Facade->GetRoomContext(Channel) : nullptr;
    const auto Client = Context ? Context->GetRoomClient() : nullptr;
    if (!Client)
        return;
    OpenChannels().insert(Channel);
    // The handlers capture the channel number by value because they run long after this call has
    // returned.
    Client->AddRoomJoinNotificationHandler(
        [Channel](auto Args)
        {
            Emit(Event("member-joined", Channel)
                     .With("member", std::to_string(MemberOf(Args.message->m_newlyJoinedMember).Id)));
        });
    Client->AddRoomLeaveNotificationHandler(
        [Channel](auto Args)
        {
            Emit(Event("member-left", Channel)
                     .With("member", std::to_string(MemberOf(Args.message->m_goneMember).Id)));
        });
    Client->AddRoomRelayNotificationHandler(
        [Channel](auto Args)
        { EmitRelay(Channel, false, Args.message->m_fromUid, Args.message->m_messageToRelay); });
    Client->AddRoomDirectRelayNotificationHandler(
        [Channel](auto Args)
        { EmitRelay(Channel, true, Args.message->m_fromUid, Args.message->m_messageToRelay); });
}

} // namespace

// The library's callbacks of this instance: each reports one line.
UCLASS()
class UNolvaInstanceCallbacks : public UObject
{
    GENERATED_BODY()
public:
    // The callbacks take part by name: Bind looks the function up by its text, so a rename has to
    // be made here, in the registration below and in the command that binds it.
    UFUNCTION()
    void OnConnected(int32 ChannelId) { Emit(Event("connected", ChannelId)); }
    UFUNCTION()
    void OnRoomOpen(int32 ChannelId)
    {
        // Listening starts before the line is written. A test that reads "room-joined" and then
        // lets another instance join can count on the handlers being in place.
        Listen(ChannelId);
        Emit(Event("room-joined", ChannelId)
                 .With("room", std::to_string(Library::GetCurrentRoom(World(), ChannelId).Id))
                 .With("member", std::to_string(Library::GetCurrentRoomMember(World(), ChannelId).Id)));
    }
    UFUNCTION()
    void OnLeft(int32 ChannelId)
    {
        // From here on a copy's owner is no longer searched for in this channel.
        OpenChannels().erase(ChannelId);
        Emit(Event("room-left", ChannelId));
    }
    UFUNCTION()
    void OnRelayed(int32 ChannelId) { Emit(Event("relayed", ChannelId)); }
    UFUNCTION()
    void OnFailure(int32 ErrorCode, ENolvaErrorCategory Category)
    {
        // The delegate brings only code and category; the command comes from Pending, which
        // Failure set when the command started. The category is written as the number of its enum
        // value.
        Emit(FInstanceLine{"failed", {}}
                 .With("command", Pending)
                 .With("code", std::to_string(ErrorCode))
                 .With("category", std::to_string(static_cast<int>(Category))));
    }

    // Makes a delegate of whichever type the library call wants, bound to this object by function
    // name. The compiler cannot check that name or the signature behind it, so a misspelt name
    // still compiles.
    template <class Delegate>
    Delegate Bind(const char* Function)
    {
        Delegate Bound;
        Bound.BindUFunction(this, FName(Function));
        return Bound;
    }
    // The failure callback of the command being started; its line names that command.
    FNolvaErrorCodeFailureDelegate Failure(const std::string& Command)
    {
        // Set while the arguments of the library call are built, so it is in place before the call
        // can fail. Success does not clear it; the next command that calls Failure overwrites it.
        Pending = Command;
        return Bind<FNolvaErrorCodeFailureDelegate>("OnFailure");
    }

    // The failure delegate carries no command, so one pending name serves: tests issue one at a time.
    std::string Pending;
};

// Every function that a command passes to Bind is registered here, with its parameter names in the
// order of the declaration. A new callback needs an entry as well as its member function.
IMPLEMENT_NOLVA_CLASS(
    UNolvaInstanceCallbacks, UObject, "/Script/NolvaTestInstance",
    [](auto& C)
    {
        using P = UNolvaInstanceCallbacks;
        C.Function(TEXT("OnConnected"), &P::OnConnected, {TEXT("ChannelId")});
        C.Function(TEXT("OnRoomOpen"), &P::OnRoomOpen, {TEXT("ChannelId")});
        C.Function(TEXT("OnLeft"), &P::OnLeft, {TEXT("ChannelId")});
        C.Function(TEXT("OnRelayed"), &P::OnRelayed, {TEXT("ChannelId")});
        C.Function(TEXT("OnFailure"), &P::OnFailure, {TEXT("ErrorCode"), TEXT("ErrorCategory")});
    })

// One racer of this member, owned or a copy: the replicator's events and, each frame, what changed.
UCLASS()
class UNolvaInstanceRacerWatcher : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnSyncBegin();
    // Only a flag is set here. Frame writes the line once it sees the actor gone, and its
    // "destroy-event" field then tells whether this event came first.
    UFUNCTION()
    void OnDestroy() { bDestroyEvent = true; }

    void Watch(AActor* InRacer);
    // The frame's lines; false once the racer is gone (its line written).
    bool Frame();
    // The id the replicator has now, or the one kept at sync begin when there is no replicator to
    // ask; -1 if sync never began.
    int64 Id() const;
    AActor* Get() const { return Racer.Get(); }
    // "near" is written at the first frame the actor is within Distance of Target and, with a Turn of 0 or
    // more, its rotation within Turn degrees of Facing.
    void WaitNear(const FVector& InTarget, double Distance, const FRotator& InFacing = FRotator::ZeroRotator,
                  double Turn = -1.0)
    {
        // A watcher holds one wait at a time, so a second "near" for the same racer replaces the
        // first, whether or not that one was met.
        NearTarget = InTarget;
        NearDistance = Distance;
        NearFacing = InFacing;
        NearTurn = Turn;
    }

private:
    bool IsCopy() const;
    void EmitVariables(bool bAll);

    // Weak, so that watching does not keep the actor alive; Get gives null once the actor has been
    // collected.
    TWeakObjectPtr<AActor> Racer;
    int64 LastId = -1;
    // Until this is set the racer has not been announced by "spawned" or "copy", so Frame neither
    // follows its variables nor reports its end.
    bool bSyncBegun = false;
    // Kept from sync begin: a destroyed actor may be gone before its watcher looks.
    bool bCopy = false;
    bool bEnabledReported = false;
    bool bDestroyEvent = false;
    // The value last written for each variable name. EmitVariables compares against it to write
    // changes only.
    std::map<std::string, std::string> Reported;
    FVector NearTarget;
    // Negative means that no wait is pending. Frame sets it back to -1 once the wait has been
    // reported.
    double NearDistance = -1.0;
    FRotator NearFacing;
    // Negative means that the rotation does not matter for the wait.
    double NearTurn = -1.0;
    // A copy's character movement mode as last reported; -1 before its first frame.
    int LastMode = -1;
};

// Watch binds both of these functions to the replicator's events, so both have to be registered
// with the class.
IMPLEMENT_NOLVA_CLASS(UNolvaInstanceRacerWatcher, UObject, "/Script/NolvaTestInstance",
                      [](auto& C)
                      {
                          C.Function(TEXT("OnSyncBegin"), &UNolvaInstanceRacerWatcher::OnSyncBegin, {});
                          C.Function(TEXT("OnDestroy"), &UNolvaInstanceRacerWatcher::OnDestroy, {});
                      })

namespace
{

// Degrees of the shortest turn from one rotation to the other.
double TurnBetween(const FQuat& A, const FQuat& B)
{
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. Without that, a 10 degree turn with opposite signs gives a dot of about -0.996 and
    // comes out as 350 degrees. The later cap at 1.0 matters because rounding can push the dot
    // slightly above it, where acos returns NaN.
    const double Dot = std::abs(A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W);
    return FMath::RadiansToDegrees(2.0 * std::acos(std::min(Dot, 1.0)));
}

// The counterpart of Event for lines about one racer: "id" is the first field instead of
// "channel".
FInstanceLine RacerLine(const char* Name, int64 Id)
{
    return FInstanceLine{Name, {}}.With("id", std::to_string(Id));
}

// The variables a copy reports: a racer's by name, a garage's by path.
std::vector<std::string> VariablesOf(const AActor* Actor)
{
    // The order of the names is also the order in which a copy's first "variable" lines are
    // written.
    if (nolva::plugin::test::content::IsGarage(Actor))
        return nolva::plugin::test::content::GarageVariables();
    return {"Laps", "Tint"};
}

std::optional<std::string> VariableOf(const AActor* Actor, const std::string& Name)
{
    if (nolva::plugin::test::content::IsGarage(Actor))
        return nolva::plugin::test::content::GarageVariable(Actor, Name);
    return nolva::plugin::test::content::RacerVariable(Actor, Name);
}

// False when the content does not accept the name or the value; the "set" command turns that into
// its refusal.
bool SetVariable(AActor* Actor, const std::string& Name, const std::string& Value)
{
    if (nolva::plugin::test::content::IsGarage(Actor))
        return nolva::plugin::test::content::SetGarageVariable(Actor, Name, Value);
    return nolva::plugin::test::content::SetRacerVariable(Actor, Name, Value);
}

// A garage's notify function ran on Ran; value is the variable it is named for, as the function saw it.
void EmitGarageNotify(AActor* Garage, UObject* Ran, const std::string& Function)
{
    // An id of -1 stands for a garage whose replicator was not found. An unknown value is written
    // as an empty field, so the line has the same fields each time.
    const auto* Replicator = nolva::plugin::test::content::ReplicatorOf(Garage);
    Emit(RacerLine("garage-notify", Replicator ? Replicator->GetNetworkId().NumericId : -1)
             .With("function", Function)
             .With("on", Ran != nullptr ? Utf8(Ran->GetClass()->GetName()) : "none")
             .With("value", nolva::plugin::test::content::GarageVariable(
                                Garage, nolva::plugin::test::content::NotifiedVariable(Function))
                                .value_or("")));
}

// The racer functions this member makes remote procedures of each racer at its sync begin.
std::vector<std::string>& Procedures()
{
    // Read by OnSyncBegin, so a name added by "register" reaches only racers whose sync begins
    // later. A racer already synced is not revisited.
    static std::vector<std::string> Names;
    return Names;
}

// The racers this member watches, each rooted while it is watched.
std::vector<UNolvaInstanceRacerWatcher*>& Racers()
{
    // The BeginPlay hook adds watchers; RacerFrames drops each one whose racer has gone, and main
    // clears the rest at the end.
    static std::vector<UNolvaInstanceRacerWatcher*> Watchers;
    return Watchers;
}

AActor* FindRacer(int64 Id)
{
    // Both checks are needed: a watcher keeps its last id after its actor is destroyed and stays
    // in the list until the next RacerFrames, so a matching id alone could lead to a dead actor.
    for (const UNolvaInstanceRacerWatcher* Watcher : Racers())
        if (Watcher->Id() == Id && IsValid(Watcher->Get()))
            return Watcher->Get();
    return nullptr;
}

void WatchRacers()
{
    // Installs the content's hooks. Main calls this before the world starts, so that an actor
    // cannot begin play unwatched.
    auto& Hooks = nolva::plugin::test::content::RacerHooks();
    Hooks.BeginPlay = [](AActor* Racer)
    {
        // The list of watchers is a plain vector that the garbage collector does not see, so the
        // root set is what keeps a new watcher alive. Watch binds the replicator's events here, at
        // begin play.
        auto* Watcher = NewObject<UNolvaInstanceRacerWatcher>(GetTransientPackage());
        Watcher->AddToRoot();
        Watcher->Watch(Racer);
        Racers().push_back(Watcher);
    };
    Hooks.LapsNotified = [](AActor* Racer)
    {
        // These hooks report through the replicator's current id and not through a watcher, so
        // they also work for a racer whose sync has not begun.
        const auto* Replicator = nolva::plugin::test::content::ReplicatorOf(Racer);
        Emit(RacerLine("notify", Replicator ? Replicator->GetNetworkId().NumericId : -1)
                 .With("laps", nolva::plugin::test::content::RacerVariable(Racer, "Laps").value_or(""))
                 .With("count", std::to_string(nolva::plugin::test::content::LapsNotifies(Racer))));
    };
    nolva::plugin::test::content::GarageHooks().Notified = &EmitGarageNotify;
    Hooks.Greeted = [](AActor* Racer, int32 Lap, int32 SenderMemberId, int32 RoomId)
    {
        const auto* Replicator = nolva::plugin::test::content::ReplicatorOf(Racer);
        Emit(RacerLine("greeted", Replicator ? Replicator->GetNetworkId().NumericId : -1)
                 .With("lap", std::to_string(Lap))
                 .With("from", std::to_string(SenderMemberId))
                 .With("room", std::to_string(RoomId)));
    };
}

void RacerFrames()
{
    // Runs each watcher once. The iterator moves on only when the watcher stays; otherwise erase
    // supplies the next position. Frame must not spawn actors: the BeginPlay hook would append to
    // this same vector and invalidate the iterator.
    auto& Watchers = Racers();
    for (auto It = Watchers.begin(); It != Watchers.end();)
    {
        if ((*It)->Frame())
        {
            ++It;
            continue;
        }
        (*It)->RemoveFromRoot();
        // The watcher has already left the root set, so with this last pointer gone the collector
        // may reclaim it.
        It = Watchers.erase(It);
    }
}

} // namespace

void UNolvaInstanceRacerWatcher::Watch(AActor* InRacer)
{
    // An actor without a replicator is still watched, but its sync never begins, so RacerFrames
    // later drops it without a line.
    Racer = InRacer;
    if (UNolvaReplicatorComponent* Replicator = nolva::plugin::test::content::ReplicatorOf(InRacer))
    {
        Replicator->OnSyncBegin.AddDynamic(this, &UNolvaInstanceRacerWatcher::OnSyncBegin);
        Replicator->OnDestroy.AddDynamic(this, &UNolvaInstanceRacerWatcher::OnDestroy);
    }
}

bool UNolvaInstanceRacerWatcher::IsCopy() const
{
    // Ownership is told by the tag on the actor alone. A missing actor counts as not a copy, so
    // the answer is only of use while the actor exists.
    const AActor* Actor = Racer.Get();
    return Actor != nullptr && Actor->ActorHasTag(NolvaSDKTables::RemoteObjectTag);
}

int64 UNolvaInstanceRacerWatcher::Id() const
{
    const auto* Replicator = nolva::plugin::test::content::ReplicatorOf(Racer.Get());
    return Replicator != nullptr ? Replicator->GetNetworkId().NumericId : LastId;
}

// The replica is attached; a copy is still hidden here, the spawner switches it on after the event.
void UNolvaInstanceRacerWatcher::OnSyncBegin()
{
    AActor* Actor = Racer.Get();
    const auto* Replicator = nolva::plugin::test::content::ReplicatorOf(Actor);
    if (Actor == nullptr || Replicator == nullptr)
        return;
    // These three are stored before any line is written: EmitVariables puts LastId into its lines,
    // and Frame needs all of them after the actor has gone.
    bSyncBegun = true;
    bCopy = IsCopy();
    LastId = Replicator->GetNetworkId().NumericId;
    // The instance id exists from here on, so the procedures can be registered.
    for (const std::string& Name : Procedures())
        Library::RegisterNolvaRpc(World(), Actor, FString(UTF8_TO_TCHAR(Name.c_str())));
    // For a racer of this member the event ends here. The spawn commands write no "ok" of their
    // own, so "spawned" is the answer a test waits for, and it brings the id that later commands
    // need.
    if (!bCopy)
    {
        Emit(Event("spawned", Replicator->ChannelId).With("id", std::to_string(LastId)));
        return;
    }
    const auto& Object = Replicator->GetNetworkObject();
    // The copy's owner is looked up in each open channel, and a channel that knows the key
    // overwrites the result. The owner stays 0 when no open room has the member or the network
    // object is missing.
    int32 Owner = 0;
    for (const int32 Channel : OpenChannels())
        if (const int32 Id = MemberOf(Channel, Object ? Object->GetOwnerUid() : nullptr).Id; Id != 0)
            Owner = Id;
    Emit(RacerLine("copy", LastId)
             .With("owner", std::to_string(Owner))
             .With("hidden", Actor->IsHidden() ? "1" : "0")
             .With("tagged", "1"));
    // All variables are written once whatever their value, which gives the test a full starting
    // state; after this Frame writes only changes.
    EmitVariables(true);
}

void UNolvaInstanceRacerWatcher::EmitVariables(bool bAll)
{
    // With bAll the comparison is skipped. Otherwise a variable is written when it differs from
    // the last value sent: with "3" stored for Laps, another "3" writes nothing, while "4" is
    // stored and written.
    for (const std::string& Name : VariablesOf(Racer.Get()))
    {
        // A variable that cannot be read counts as empty text, so it too is reported once and then
        // only when it changes.
        const std::string Value = VariableOf(Racer.Get(), Name).value_or("");
        auto Found = Reported.find(Name);
        if (!bAll && Found != Reported.end() && Found->second == Value)
            continue;
        Reported[Name] = Value;
        Emit(RacerLine("variable", LastId).With("name", Name).With("value", Value));
    }
}

bool UNolvaInstanceRacerWatcher::Frame()
{
    // The order matters. The end of the actor is handled first because everything below uses it,
    // then the wait, which serves owned racers and copies alike, and last the parts meant for
    // copies.
    AActor* Actor = Racer.Get();
    if (!IsValid(Actor) || Actor->IsActorBeingDestroyed())
    {
        // A racer that never reached sync begin was not announced, so it leaves without a line.
        // The name comes from the kept bCopy and the id from LastId, since neither can be relied
        // on from the actor any more.
        if (bSyncBegun)
            Emit(RacerLine(bCopy ? "copy-gone" : "gone", LastId)
                     .With("destroy-event", bDestroyEvent ? "1" : "0"));
        return false;
    }
    // Distance and turn are computed only when they are asked for, and are 0 otherwise.
    const double Distance = NearDistance >= 0.0 ? FVector::Dist(Actor->GetActorLocation(), NearTarget) : 0.0;
    const double Turn = NearTurn >= 0.0 ? TurnBetween(Actor->GetActorQuat(), NearFacing.Quaternion()) : 0.0;
    // An unused turn passes because both sides are 0. With a limit of 5 degrees and an actual turn
    // of 7 the test fails, and the wait stays armed for the next frame even if the distance
    // already fits.
    if (NearDistance >= 0.0 && Distance <= NearDistance && Turn <= std::max(NearTurn, 0.0))
    {
        FInstanceLine Near = RacerLine("near", LastId).With("distance", std::to_string(Distance));
        if (NearTurn >= 0.0)
            Near.With("turn", std::to_string(Turn));
        // Present only for actors with character movement; other racers give a "near" line without
        // a mode.
        if (const auto* Movement = Actor->FindComponentByClass<UCharacterMovementComponent>())
            Near.With("mode", std::to_string(static_cast<int>(Movement->MovementMode)));
        Emit(Near);
        // Disarms the wait, so one "near" command gives at most one "near" line.
        NearDistance = -1.0;
    }
    if (!bSyncBegun || !bCopy)
        return true;
    // The first frame after sync begin. By now the spawner has had its chance to switch the copy
    // on, so "hidden" here can be compared with the value in the "copy" line.
    if (!bEnabledReported)
    {
        bEnabledReported = true;
        Emit(RacerLine("copy-enabled", LastId).With("hidden", Actor->IsHidden() ? "1" : "0"));
    }
    // Each change of the copy's movement mode after its first frame ("mode"); rising tells a jump from a
    // fall.
    if (const auto* Movement = Actor->FindComponentByClass<UCharacterMovementComponent>())
    {
        // The first frame only records the mode, because LastMode is still -1. After that a change
        // from walking to falling and back gives two lines, one for each step.
        const int Mode = static_cast<int>(Movement->MovementMode);
        if (LastMode >= 0 && Mode != LastMode)
            Emit(RacerLine("mode", LastId)
                     .With("mode", std::to_string(Mode))
                     .With("rising", Movement->Velocity.Z > 0.0 ? "1" : "0"));
        LastMode = Mode;
    }
    EmitVariables(false);
    return true;
}

namespace
{

using FWords = std::vector<std::string>;

// Runs one input line at a time. Run splits it into words, finds the entry in Table and calls its
// handler with all words, the name at index 0. A handler answers at once with "ok", "error" or a
// line of its own, or leaves the answer to a callback or to a watcher's sync begin.
class FCommands
{
public:
    FCommands(const FSettings& InSettings, UNolvaInstanceCallbacks* InCallbacks)
        : Settings(InSettings), Callbacks(InCallbacks)
    {
    }

    bool Quit() const { return bQuit; }

    void Run(const std::string& Line)
    {
        // The line is split first and unescaped word by word, so a space produced by an escape
        // stays inside its word. After a bad escape the whole line is reported, since its words
        // cannot be relied on.
        FWords Words;
        for (const std::string& Word : nolva::plugin::test::instance::SplitWords(Line))
        {
            const auto Plain = nolva::plugin::test::instance::UnescapeWord(Word);
            if (!Plain)
                return Refuse(Line, "bad escape");
            Words.push_back(*Plain);
        }
        // A blank line is skipped without an answer. This also makes Words[0] and the subtraction
        // below valid.
        if (Words.empty())
            return;
        const auto& Known = Table();
        const auto Found =
            std::find_if(Known.begin(), Known.end(), [&](const FCommand& C) { return Words[0] == C.Name; });
        if (Found == Known.end())
            return Refuse(Words[0], "unknown command");
        // The limits leave out the command's name: "connect 1 TCP" has three words and counts as
        // two. Handlers rely on this check and index up to MinWords without testing the size
        // again.
        if (Words.size() - 1 < Found->MinWords || Words.size() - 1 > Found->MaxWords)
            return Refuse(Words[0], "wrong number of words");
        (this->*Found->Handler)(Words);
    }

private:
    // MinWords is a promise to the handler, so lowering it means adding size checks there.
    // MaxWords is what makes a surplus word an error instead of being ignored.
    struct FCommand
    {
        const char* Name;
        size_t MinWords;
        size_t MaxWords;
        void (FCommands::*Handler)(const FWords&);
    };
    // The commands, by name; a new one is one entry and one member function.
    static const std::vector<FCommand>& Table();

    // Returns void so that a handler can refuse and leave in one statement.
    static void Refuse(const std::string& Command, const char* Reason)
    {
        Emit(FInstanceLine{"error", {}}.With("command", Command).With("reason", Reason));
    }
    // For commands that are complete when their handler returns. Those that wait for the server or
    // for a sync answer with their event's line instead.
    static void Done(const std::string& Command) { Emit(FInstanceLine{"ok", {}}.With("command", Command)); }

    // A channel or id word; nothing for text that is not a whole int32.
    static std::optional<int32> Number(const std::string& Word)
    {
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise refuse a good number.
        errno = 0;
        char* End = nullptr;
        const long long Value = std::strtoll(Word.c_str(), &End, 10);
        // "12x" is refused because parsing stops at the x, and "3000000000" because it fits a long
        // long but not an int32. The empty word needs its own test: there End already points at
        // the terminator, as it does after a full parse.
        if (Word.empty() || *End != '\0' || errno != 0 || Value < INT32_MIN || Value > INT32_MAX)
            return std::nullopt;
        return static_cast<int32>(Value);
    }
    // Count finite numbers from the word First on; false when one is not.
    static bool Reals(const FWords& W, size_t First, size_t Count, double* Values)
    {
        // The caller must have made sure that the words from First on exist. strtod also accepts
        // "inf" and "nan", which the finite test refuses. After a false return the earlier values
        // have already been written, so callers must not use the array.
        for (size_t I = 0; I < Count; ++I)
        {
            const std::string& Word = W[First + I];
            char* End = nullptr;
            Values[I] = std::strtod(Word.c_str(), &End);
            if (Word.empty() || *End != '\0' || !std::isfinite(Values[I]))
                return false;
        }
        return true;
    }

    void Init(const FWords& W)
    {
        // The library call's own result is not looked at; the state is asked for afterwards, so
        // "ok" means that the network really counts as initialised.
        const std::string Id = W.size() > 1 ? W[1] : Settings.ApplicationId;
        Library::InitializeNolvaNetwork(World(), FString(UTF8_TO_TCHAR(Id.c_str())));
        if (!Library::IsInitialized(World()))
            return Refuse(W[0], "not initialised");
        Done(W[0]);
    }
    void Connect(const FWords& W)
    {
        // With all five words, host and port come from the command. In the short form both come
        // from the settings: "connect 1 UDP" uses the port given by --udp and is refused when
        // there was none.
        const auto Channel = Number(W[1]);
        const auto DefaultPort = Settings.Ports.find(W[2]);
        const auto Port =
            W.size() == 5 ? Number(W[4])
                          : (DefaultPort != Settings.Ports.end() ? std::optional<int32>(DefaultPort->second)
                                                                 : std::nullopt);
        if (!Channel || !Port)
            return Refuse(W[0], "channel or port");
        const std::string Host = W.size() == 5 ? W[3] : Settings.Host;
        // No "ok" follows. The answer is "connected" or "failed", written when the library calls
        // back.
        Library::ConnectToRoomServer(World(), FString(UTF8_TO_TCHAR(Host.c_str())), *Port,
                                     FString(UTF8_TO_TCHAR(W[2].c_str())), *Channel,
                                     Callbacks->Bind<FNolvaRoomServerConnectedDelegate>("OnConnected"),
                                     Callbacks->Failure(W[0]));
    }
    void Create(const FWords& W)
    {
        // The answer is "room-joined", the same line as for a join. It carries the room's number,
        // which is what another instance's "join" takes.
        const auto Channel = Number(W[1]);
        if (!Channel)
            return Refuse(W[0], "channel");
        Library::CreateRoom(World(), *Channel, {}, {}, false,
                            Callbacks->Bind<FNolvaRoomContextOpenDelegate>("OnRoomOpen"),
                            Callbacks->Failure(W[0]));
    }
    void Join(const FWords& W) { JoinRoom(W, false); }
    // bPause: other members' objects stay uninitialised from the start, until "unpause".
    void JoinRoom(const FWords& W, bool bPause)
    {
        // Shared by "join" and "join-paused". The pause goes along with the join request itself,
        // so there is no gap between joining and a later "pause" in which objects could be
        // initialised.
        const auto Channel = Number(W[1]);
        const auto Room = Number(W[2]);
        if (!Channel || !Room)
            return Refuse(W[0], "channel or room");
        Library::JoinRoom(World(), *Channel, *Room, {}, FString(), bPause,
                          Callbacks->Bind<FNolvaRoomContextOpenDelegate>("OnRoomOpen"),
                          Callbacks->Failure(W[0]));
    }
    void Leave(const FWords& W)
    {
        const auto Channel = Number(W[1]);
        if (!Channel)
            return Refuse(W[0], "channel");
        Library::LeaveRoom(World(), *Channel, Callbacks->Bind<FNolvaRoomLeaveDelegate>("OnLeft"),
                           Callbacks->Failure(W[0]));
    }
    void Relay(const FWords& W)
    {
        const auto Channel = Number(W[1]);
        if (!Channel)
            return Refuse(W[0], "channel");
        // "relayed" answers this command on the sending side; an instance that receives the
        // message reports it in a "relay" line of its own.
        Library::RelayMessageWithReliable(
            World(), *Channel, true,
            Library::Conv_StringToNolvaRelayArg(FString(UTF8_TO_TCHAR(W[2].c_str()))),
            Callbacks->Bind<FNolvaRoomRelayDelegate>("OnRelayed"), Callbacks->Failure(W[0]));
    }
    void Members(const FWords& W)
    {
        const auto Channel = Number(W[1]);
        if (!Channel)
            return Refuse(W[0], "channel");
        // The ids are sorted so that a test can compare the whole list as text: members 3, 1 and 2
        // give "1,2,3" in whatever order the library returns them.
        std::vector<int32> Ids;
        for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World(), *Channel))
            Ids.push_back(Member.Id);
        std::sort(Ids.begin(), Ids.end());
        std::string List;
        for (const int32 Id : Ids)
            List += (List.empty() ? "" : ",") + std::to_string(Id);
        Emit(Event("members", *Channel).With("ids", List));
    }
    void Types(const FWords& W)
    {
        const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
        if (Facade == nullptr || !Facade->GetGameTypes())
            return Refuse(W[0], "not initialised");
        Emit(FInstanceLine{"types", {}}.With(
            "ids", nolva::plugin::test::content::DescribeGameTypes(*Facade->GetGameTypes())));
    }
    void Spawn(const FWords& W) { SpawnActor(W, &nolva::plugin::test::content::SpawnRacer); }
    void SpawnActor(const FWords& W, AActor* (*SpawnFunction)(UWorld*, int32_t, bool))
    {
        // Shared by "spawn" and "spawn-runner", which differ only in the function passed in. The
        // optional third word has one accepted value, and its presence becomes the flag, so any
        // other word is refused and not taken as true. Success writes nothing here; "spawned"
        // follows at sync begin.
        const auto Channel = Number(W[1]);
        if (!Channel)
            return Refuse(W[0], "channel");
        if (W.size() == 3 && W[2] != "ChangeOwnership")
            return Refuse(W[0], "connection-closed behaviour");
        if (SpawnFunction(World(), *Channel, W.size() == 3) == nullptr)
            return Refuse(W[0], "nothing spawned");
    }
    void Set(const FWords& W)
    {
        const auto Id = Number(W[1]);
        // A word that is not a number and an id that nobody watches end in the same refusal.
        AActor* Racer = Id ? FindRacer(*Id) : nullptr;
        if (Racer == nullptr)
            return Refuse(W[0], "no racer");
        if (!SetVariable(Racer, W[2], W[3]))
            return Refuse(W[0], "variable or value");
        Done(W[0]);
    }
    void Destroy(const FWords& W)
    {
        const auto Id = Number(W[1]);
        AActor* Racer = Id ? FindRacer(*Id) : nullptr;
        if (Racer == nullptr)
            return Refuse(W[0], "no racer");
        // "ok" is written before the racer's "gone" line, because RacerFrames runs only after the
        // frame's commands.
        Racer->Destroy();
        Done(W[0]);
    }
    void Register(const FWords& W)
    {
        // Takes effect at sync begin, so this command must come before the racer it is meant for
        // is spawned or copied.
        Procedures().push_back(W[1]);
        Done(W[0]);
    }
    void Call(const FWords& W)
    {
        // The procedure gets one integer argument, the lap. "ok" means only that the call was
        // handed to the library; a receiving instance shows the effect in its own lines.
        const auto Id = Number(W[1]);
        const auto Lap = Number(W[3]);
        AActor* Racer = Id ? FindRacer(*Id) : nullptr;
        if (Racer == nullptr || !Lap)
            return Refuse(W[0], "racer or lap");
        Library::SendRpcToOtherMembers(World(), Racer, FString(UTF8_TO_TCHAR(W[2].c_str())),
                                       {Library::Conv_IntToNolvaRelayArg(*Lap)});
        Done(W[0]);
    }
    // near ID X Y Z DISTANCE [PITCH YAW ROLL DEGREES]
    void Near(const FWords& W)
    {
        const auto Id = Number(W[1]);
        // The table admits every count from five to nine words after the name, but only the short
        // form and the full form with a rotation make sense, so the counts between them are
        // refused here.
        if (W.size() != 6 && W.size() != 10)
            return Refuse(W[0], "wrong number of words");
        // The defaults describe the short form: no facing, and a turn of -1, which tells the
        // watcher to ignore rotation.
        double Values[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0};
        if (!Reals(W, 2, 4, Values))
            return Refuse(W[0], "position or distance");
        // Words 2 to 5 went to the first four values; words 6 to 9 go to the last four. So "near 7
        // 100 0 50 10" gives the target (100, 0, 50) and distance 10, with the turn left at -1.
        if (W.size() == 10 && !Reals(W, 6, 4, Values + 4))
            return Refuse(W[0], "rotation or turn");
        // FindRacer would return the actor, but the wait belongs to its watcher, so the list is
        // searched directly. The lambda tests Id before using it, so a bad number matches nobody.
        const auto Found = std::find_if(Racers().begin(), Racers().end(),
                                        [&](const UNolvaInstanceRacerWatcher* Watcher)
                                        { return Id && Watcher->Id() == *Id && IsValid(Watcher->Get()); });
        if (Found == Racers().end())
            return Refuse(W[0], "no racer");
        (*Found)->WaitNear(FVector(Values[0], Values[1], Values[2]), Values[3],
                           FRotator(Values[4], Values[5], Values[6]), Values[7]);
        // Confirms only that the wait is set. The "near" line comes from Frame, in this same pass
        // if the racer is already there.
        Done(W[0]);
    }
    void Floor(const FWords& W)
    {
        char* End = nullptr;
        const double Z = std::strtod(W[1].c_str(), &End);
        if (W[1].empty() || *End != '\0' || !std::isfinite(Z))
            return Refuse(W[0], "height");
        nolva::platform::engine::SetFloorHeight(World(), Z);
        Done(W[0]);
    }
    // The garage's commands; its variables are set with "set" by path.
    void Garage(const FWords& W)
    {
        // As with the other spawns, the answer on success is the "spawned" line. Its id then works
        // with "set" and "destroy", because garages are watched like racers.
        const auto Channel = Number(W[1]);
        if (!Channel)
            return Refuse(W[0], "channel");
        if (nolva::plugin::test::content::SpawnGarage(World(), *Channel) == nullptr)
            return Refuse(W[0], "nothing spawned");
    }

    // Only raises the flag. Main tests it before each line, so commands already read behind "quit"
    // are dropped, and the game loop ends with this frame.
    void QuitCommand(const FWords&) { bQuit = true; }

    // Runners, their moves, and the pause of other members' objects.
    void SpawnRunnerCommand(const FWords& W) { SpawnActor(W, &nolva::plugin::test::content::SpawnRunner); }
    void Move(const FWords& W)
    {
        const auto Id = Number(W[1]);
        double Values[3];
        // Reals runs only once an actor was found, and the values are used only when all three
        // were read, so the array needs no starting values.
        AActor* Actor = Id ? FindRacer(*Id) : nullptr;
        if (Actor == nullptr || !Reals(W, 2, 3, Values))
            return Refuse(W[0], "actor or position");
        Actor->SetActorLocation(FVector(Values[0], Values[1], Values[2]));
        Done(W[0]);
    }
    void JoinPaused(const FWords& W) { JoinRoom(W, true); }
    void Pause(const FWords& W) { SetPaused(W, true); }
    void Unpause(const FWords& W) { SetPaused(W, false); }
    // The unpause completes the uninitialised copies before "ok".
    void SetPaused(const FWords& W, bool bPause)
    {
        const auto Channel = Number(W[1]);
        if (!Channel)
            return Refuse(W[0], "channel");
        if (bPause)
            Library::PauseNetworkObjectManager(World(), *Channel);
        else
            Library::UnpauseNetworkObjectManager(World(), *Channel);
        Done(W[0]);
    }
    void Objects(const FWords& W)
    {
        // A bad channel leaves the context null and so ends at the same refusal as a missing room.
        // Past that check Channel is known to hold a number.
        const auto Channel = Number(W[1]);
        const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
        const auto Context = Facade != nullptr && Channel ? Facade->GetRoomContext(*Channel) : nullptr;
        const auto Manager = Context ? Context->GetNetworkObjectManager() : nullptr;
        if (!Manager)
            return Refuse(W[0], "no room");
        std::string Ids;
        std::string Initialised;
        std::string Actors;
        // Three lists are built in step, so the same position in each belongs to the same object.
        // Objects 4 and 9, with 9 still uninitialised, give ids "4,9" and initialised "1,0".
        for (const auto& [Id, Object] : Manager->GetNetworkObjects())
        {
            const auto* Engine = dynamic_cast<const FNolvaNetworkObject*>(Object.get());
            // Chosen before Ids grows, so that one test serves all three lists.
            const char* Comma = Ids.empty() ? "" : ",";
            Ids += Comma + std::to_string(Id);
            Initialised += Comma + std::string(Object->IsInitialized() ? "1" : "0");
            Actors += Comma + std::string(Engine != nullptr && IsValid(Engine->GetActor()) ? "1" : "0");
        }
        Emit(Event("objects", *Channel)
                 .With("paused", Library::IsNetworkObjectManagerPaused(World(), *Channel) ? "1" : "0")
                 .With("ids", Ids)
                 .With("initialised", Initialised)
                 .With("actors", Actors));
    }

    // Held by reference, so the settings must outlive this object; main declares them first.
    const FSettings& Settings;
    UNolvaInstanceCallbacks* Callbacks;
    bool bQuit = false;
};

const std::vector<FCommands::FCommand>& FCommands::Table()
{
    // Built on first use and kept for the whole run. The two numbers count the words after the
    // name, and optional words lie between them.
    static const std::vector<FCommand> Commands = {
        {"init", 0, 1, &FCommands::Init},        {"connect", 2, 4, &FCommands::Connect},
        {"create", 1, 1, &FCommands::Create},    {"join", 2, 2, &FCommands::Join},
        {"leave", 1, 1, &FCommands::Leave},      {"relay", 2, 2, &FCommands::Relay},
        {"members", 1, 1, &FCommands::Members},  {"types", 0, 0, &FCommands::Types},
        {"spawn", 1, 2, &FCommands::Spawn},      {"set", 3, 3, &FCommands::Set},
        {"destroy", 1, 1, &FCommands::Destroy},  {"register", 1, 1, &FCommands::Register},
        {"call", 3, 3, &FCommands::Call},        {"near", 5, 9, &FCommands::Near},
        {"quit", 0, 0, &FCommands::QuitCommand}, {"spawn-runner", 1, 2, &FCommands::SpawnRunnerCommand},
        {"move", 4, 4, &FCommands::Move},        {"join-paused", 2, 2, &FCommands::JoinPaused},
        {"pause", 1, 1, &FCommands::Pause},      {"unpause", 1, 1, &FCommands::Unpause},
        {"objects", 1, 1, &FCommands::Objects},  {"garage", 1, 1, &FCommands::Garage},
        {"floor", 1, 1, &FCommands::Floor},
    };
    return Commands;
}

// Returns the exit code, so that main can report a problem and leave in one statement. The text
// goes to stderr because the protocol stream may not exist yet.
int Usage(const char* Problem)
{
    std::fprintf(stderr,
                 "nolva-test-instance: %s\nusage: nolva-test-instance [--host H] [--tcp PORT] [--udp PORT] "
                 "[--multiport PORT] [--application ID]\n",
                 Problem);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    FSettings Settings;
    const std::map<std::string, std::string> PortFlags = {
        {"--tcp", "TCP"}, {"--udp", "UDP"}, {"--multiport", "MULTIPORT"}};
    // Every flag takes a value, so arguments are consumed in pairs. The check for a missing value
    // comes before the second read, which would otherwise step past the last argument.
    for (int I = 1; I < argc; ++I)
    {
        const std::string Flag = argv[I];
        if (I + 1 >= argc)
            return Usage(("no value after " + Flag).c_str());
        const std::string Value = argv[++I];
        if (Flag == "--host")
            Settings.Host = Value;
        else if (Flag == "--application")
            Settings.ApplicationId = Value;
        else if (PortFlags.count(Flag) != 0)
            Settings.Ports[PortFlags.at(Flag)] = std::atoi(Value.c_str());
        else
            return Usage(("unknown flag " + Flag).c_str());
    }

    // stdout carries protocol lines only: anything else written to it lands on stderr.
    const int ProtocolFd = ::dup(STDOUT_FILENO);
    // The order matters: the duplicate must be taken while descriptor 1 still is the real stdout.
    // After the dup2 below, descriptor 1 leads to stderr and only Protocol still reaches the test.
    Protocol = ProtocolFd >= 0 ? ::fdopen(ProtocolFd, "w") : nullptr;
    if (Protocol == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return Usage("cannot keep stdout for the protocol");
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);

    nolva::plugin::test::content::RegisterContent();
    WatchRacers();
    nolva::platform::engine::test::FTestProject Project;
    // Written before the game is built on the same directory, so that the type table is there when
    // the game starts.
    Project.WriteConfig("DefaultGameNolvaTypes.ini", nolva::plugin::test::content::GameTypesIni());
    {
        // The inner block ends the game's lifetime before the project and the protocol stream go,
        // so lines emitted during the teardown still have somewhere to go.
        nolva::platform::engine::FHeadlessGame Game(Project.Dir());
        Game.StartWorld();
        auto* Callbacks = NewObject<UNolvaInstanceCallbacks>(GetTransientPackage());
        // Delegates handed to the library are bound to this object, so it must not be collected
        // between commands.
        Callbacks->AddToRoot();
        FCommands Commands(Settings, Callbacks);
        Emit(FInstanceLine{"ready", {}}.With("pid", std::to_string(::getpid())));

        // Kept outside the frame function because a read can end in the middle of a line, and the
        // rest arrives in a later frame.
        std::string Pending;
        std::vector<std::string> Lines;
        bool bInputOpen = true;
        // An hour is only the stop of a forgotten instance; tests quit or kill long before.
        Game.RunFor(3600.0, 100.0,
                    [&]
                    {
                        // stdin was made non-blocking, so a frame without input does not hold up
                        // the game. Once the input has closed, the flag stays false.
                        bInputOpen = nolva::plugin::test::instance::ReadLines(STDIN_FILENO, Pending, Lines) &&
                                     bInputOpen;
                        // Lines that arrive together with the end of input are still run, since
                        // the loop's end is decided only after them. The quit test is made per
                        // line because one of them may be "quit".
                        for (const std::string& Line : Lines)
                            if (!Commands.Quit())
                                Commands.Run(Line);
                        Lines.clear();
                        // Comes after the commands, so a wait or a destroy from this frame is
                        // looked at in the same frame.
                        RacerFrames();
                        return Commands.Quit() || !bInputOpen;
                    });
        Emit(FInstanceLine{"bye", {}});
        // The watchers' actors belong to the world, so the watchers are let go before it shuts
        // down. RacerFrames does not run again, so racers still alive here get no "gone" line.
        for (UNolvaInstanceRacerWatcher* Watcher : Racers())
            Watcher->RemoveFromRoot();
        Racers().clear();
        // The network stops while the world still exists, and the callbacks stay rooted until it
        // has stopped, because its delegates may still point at them.
        Library::StopNolvaNetwork(Game.GetWorld());
        Callbacks->RemoveFromRoot();
        Game.Shutdown();
    }
    std::fclose(Protocol);
    return 0;
}
