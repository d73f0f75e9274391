// The instance's rounds, as a Blueprint graph would run them: each step calls the library and binds its
// answers to the game mode; relays and member changes are heard through the channel's room context, as
// C++ game code would (the Blueprint API has no relay event). Lines on stdout are the timeline; lines
// starting with "@" are for the launcher (maps and checks).
#include "demo/Instance.h"

#include "demo/DemoCharacter.h"
#include "demo/DemoGameMode.h"
#include "demo/SeenChecks.h"

#include "GameFramework/Actor.h"
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"
#include "Records/NolvaRoomRecords.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomRelayNotification.h"
#include "nolva/platform/engine/HeadlessGame.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <set>

namespace nolva::demo
{

namespace
{

using Library = UNolvaBlueprintFunctionLibrary;
using nolva::client::ingame::network::RoomContext;

constexpr double kFrameHz = 60;
// While a join is pending this failure code leads to another attempt; at any other stage it ends
// the run like the rest.
constexpr int32 kNoRoomYet = 5010;
constexpr double kJoinRetrySeconds = 0.25;
// With centres 400 apart and a radius of 120, neighbouring circles keep a gap of 160, so their
// trails don't touch on the map.
constexpr double kCircleRadius = 120;
constexpr double kCentreSpacing = 400;
constexpr double kLapSeconds = 1.5;
// A lap of 1.5 s yields about 15 trail points.
constexpr double kTrailSampleSeconds = 0.1;
constexpr int kMapColumns = 40;
constexpr int kMapRows = 12;
// Tells a "done" relay from a name relay: A sends "A" to introduce itself and "done:A" once it has
// seen everyone.
constexpr const char* kDonePrefix = "done:";

// Set by SIGTERM: the launcher ends this run, which then reports what it is missing before it exits.
volatile std::sig_atomic_t GStopAsked = 0;
// Only stores a flag, since little else is allowed inside a signal handler; Run's frame callback
// reads it after each frame.
void AskToStop(int) { GStopAsked = 1; }

std::string Utf8(const FString& Text) { return TCHAR_TO_UTF8(*Text); }
FString Wide(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }

std::string RelayText(const std::shared_ptr<net::object::Object>& Message)
{
    // A cast of a null pointer gives null, so a missing message and one that holds no string both
    // come back as empty text.
    const auto* Text = dynamic_cast<const net::object::WrapperObjectT<FString>*>(Message.get());
    return Text != nullptr ? Utf8(Text->m_value) : std::string();
}

std::string MemberName(const std::shared_ptr<client::room::model::RoomMember>& Member)
{
    // A null member, or one of another type, ends as an empty name.
    auto Match = std::dynamic_pointer_cast<client::match::room::model::CustomizableMatchRoomMember>(Member);
    return Match != nullptr ? Utf8(FNolvaRoomMember(Match).Name) : std::string();
}

const char* ProtocolName(int Protocol)
{
    switch (Protocol)
    {
    case 0: return "tcp";
    case 1: return "rudp";
    case 2: return "multiport";
    }
    return "?";
}

// One sampled position. Letter is the lower-case initial of the character's owner; MapRows raises
// it to a capital for the latest point.
struct FTrailPoint
{
    char Letter;
    double X;
    double Y;
};

std::string Position(const FVector& Where)
{
    char Text[64];
    // snprintf cuts off and terminates whatever exceeds the buffer, so very large coordinates are
    // shortened.
    std::snprintf(Text, sizeof Text, "(%.0f, %.0f)", Where.X, Where.Y);
    return Text;
}

// What this instance's characters heard in the round: remote copies appearing with their owner, their laps
// replicated, Greet arriving. Every entry comes from a character event; the names from the room's members.
class FDemoCharacters final : public IDemoCharacterSource
{
public:
    struct FCopy
    {
        // Weak, so the entry doesn't keep the actor alive; RemotePositions skips a copy whose
        // actor is gone.
        TWeakObjectPtr<AActor> Actor;
        // Read once, when the copy's sync begins. RemotePositions passes it on as it is, even if
        // empty.
        std::string Owner;
        int64 NetworkId = -1;
    };

    bool CompletedLap(const std::string& Other) const override { return Lapped.contains(Other); }
    bool GreetArrived(const std::string& Other) const override { return Greeters.contains(Other); }
    std::vector<FRemoteCharacterPosition> RemotePositions() const override
    {
        std::vector<FRemoteCharacterPosition> Positions;
        for (const auto& [Character, Copy] : Copies)
        {
            if (const AActor* Actor = Copy.Actor.Get())
            {
                const FVector Where = Actor->GetActorLocation();
                Positions.push_back({Copy.Owner, Where.X, Where.Y});
            }
        }
        return Positions;
    }

    // Forgets the previous round. If one of its copies ends later, the Ended hook finds no entry
    // and prints nothing.
    void StartRound()
    {
        Copies.clear();
        Lapped.clear();
        Greeters.clear();
    }

    // Ended removes its entry before the actor goes, so the key never outlives it.
    std::map<const AActor*, FCopy> Copies;
    // Holds owner names, so further laps by the same character change nothing.
    std::set<std::string> Lapped;
    std::set<std::string> Greeters;
};

// Drives one instance through its rounds as a state machine. Library calls are answered through
// the game mode, whose handlers move Stage on; Frame acts in RoundStart, JoinWait and InRoom, and
// in the other stages the run waits for an answer. The creator goes through Searching,
// ConnectingRoom and Creating, the others through Joining and perhaps JoinWait, and both meet in
// InRoom and Leaving. Setting ExitCode, from any step, ends the run.
class FDemoInstance
{
public:
    explicit FDemoInstance(const FInstanceOptions& InOptions) : Options(InOptions), Start(Clock::now()) {}

    // Returns 0 when all rounds are done, 3 for a requested early exit, and 1 for a missing
    // environment, a failure, the deadline or SIGTERM.
    int Run()
    {
        const char* AppId = std::getenv("NOLVA_DEMO_APP_ID");
        const char* Token = std::getenv("NOLVA_DEMO_ACCESS_TOKEN");
        // The token is required only of the instance that logs in over HTTP; the others run
        // without it.
        if (AppId == nullptr || (bUsesHttpLogin() && Token == nullptr))
        {
            std::printf(
                "the launcher's environment is missing (NOLVA_DEMO_APP_ID, NOLVA_DEMO_ACCESS_TOKEN)\n");
            return 1;
        }
        platform::engine::FHeadlessGame Game(Wide(Options.Project));
        Game.StartWorld();
        World = Game.GetWorld();
        Mode = NewObject<UNolvaDemoGameMode>(GetTransientPackage());
        // Mode is a plain pointer that garbage collection doesn't follow, so rooting keeps the
        // object alive until RemoveFromRoot below.
        Mode->AddToRoot();
        // Handlers go in before the first library call: the mode drops an event whose function is
        // still empty, and a lost "connected" would leave the run waiting until the deadline.
        BindMode();
        BindCharacters();
        // The content exists before the plugin reads the replicated game types, as a packaged game's does.
        DemoCharacterClass();

        if (bUsesHttpLogin())
            Library::InitializeNolvaNetworkWithHttpAccessToken(World, Wide(AppId), Wide(Token));
        else
            Library::InitializeNolvaNetwork(World, Wide(AppId));
        Library::ConnectToMasterServer(World, Wide(Options.MasterHost), Options.MasterPort,
                                       Mode->Bind<FNolvaMasterServerConnectedDelegate>("OnMasterConnected"),
                                       Failure("connect to the master"));

        Game.RunFor(Options.DeadlineSeconds, kFrameHz,
                    [this]
                    {
                        // The frame runs before the test, so an exit code set during it stops the
                        // loop in the same turn.
                        Frame();
                        return ExitCode.has_value() || GStopAsked != 0;
                    });
        // No exit code here means that the loop ended by SIGTERM or by the deadline, so the
        // current round counts as failed.
        if (!ExitCode)
        {
            Line(std::string(GStopAsked != 0 ? "ended by the launcher" : "deadline passed") + " in round " +
                 RoundName());
            ReportRound(true);
            ExitCode = 1;
        }
        if (*ExitCode == 0)
            Library::StopNolvaNetwork(World);
        Mode->RemoveFromRoot();
        // The hooks capture this instance. Clearing them before Shutdown keeps character events
        // raised during teardown from calling into it.
        DemoCharacterEvents() = FDemoCharacterEvents();
        Game.Shutdown();
        return *ExitCode;
    }

private:
    using Clock = std::chrono::steady_clock;

    // Names what the run is waiting for. Joining and JoinWait are separate because a "no room yet"
    // failure is forgiven only while a join request is out.
    enum class EStage
    {
        ConnectingMaster,
        RoundStart,
        Searching,
        ConnectingRoom,
        Creating,
        Joining,
        JoinWait,
        InRoom,
        Leaving,
    };

    bool bUsesHttpLogin() const { return Options.Name == "C"; }
    bool bCreates() const { return Options.Name == "A"; }
    // Each round has its own channel: round index 0 uses channel 1, index 1 uses channel 2.
    int32 Channel() const { return Round + 1; }
    std::string RoundName() const
    {
        // Round equals the number of rounds once the last is over, so the index is checked before
        // use.
        return Round < Options.Rounds.size() ? Options.Rounds[Round] : std::string("(after the last)");
    }
    // Built from the round alone, so every instance gets the same name and the joiners can search
    // for the room that the creator opened.
    std::string RoomName() const { return "nolva-demo-" + RoundName(); }
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - Start).count(); }

    void Line(const std::string& Text)
    {
        std::printf("%7.3f %s\n", Seconds(), Text.c_str());
        // Output to a pipe is buffered in blocks; flushing lets a reader see each line when it
        // happens.
        std::fflush(stdout);
    }

    // Keeps the step's name for the failure line and binds OnFailure. It is called as an argument,
    // so the name is set before the library call begins, even if that call fails at once. There is
    // one slot, holding the step requested last.
    FNolvaErrorCodeFailureDelegate Failure(const char* Step)
    {
        FailedStep = Step;
        return Mode->Bind<FNolvaErrorCodeFailureDelegate>("OnFailure");
    }

    void BindMode()
    {
        Mode->MasterConnected = [this]
        {
            Line("master connected");
            if (Options.bExitEarly)
            {
                Line("exiting early, as asked");
                // A code of its own, so the early exit can be told from success and from failure.
                ExitCode = 3;
                return;
            }
            Stage = EStage::RoundStart;
        };
        Mode->NodesFound = [this](const TArray<FNolvaNode>& Nodes)
        {
            if (Nodes.Num() == 0)
            {
                Line("no node serves " + RoundName());
                ExitCode = 1;
                return;
            }
            // Only the first node is used.
            const FNolvaNode& Node = Nodes[0];
            Line("node found: id " + std::to_string(Node.Id) + " " + Utf8(Node.Host) + ":" +
                 std::to_string(Node.Port) + " " + Utf8(Node.Protocol));
            Stage = EStage::ConnectingRoom;
            Library::ConnectToRoomServer(
                World, Node.Host, Node.Port, Node.Protocol, Channel(),
                Mode->Bind<FNolvaRoomServerConnectedDelegate>("OnRoomServerConnected"),
                Failure("connect to the room server"));
        };
        // Only the creator gets here, because joiners never ask for a room-server connection
        // themselves.
        Mode->RoomServerConnected = [this](int32)
        {
            Stage = EStage::Creating;
            // The property functions return the extended map, so each result has to be carried
            // into the next call.
            FNolvaPropertyMap Room =
                Library::SetStringProperty(FNolvaPropertyMap(), TEXT("name"), Wide(RoomName()));
            Room = Library::SetIntProperty(Room, TEXT("capacity"), 3);
            Library::CreateRoom(World, Channel(), Room, MemberProperties(), false,
                                Mode->Bind<FNolvaRoomContextOpenDelegate>("OnRoomOpen"),
                                Failure("create the room"));
        };
        // Creating and joining both end in this handler, so everything after entry is the same for
        // both roles.
        Mode->RoomOpen = [this](int32 ChannelId) { Joined(ChannelId); };
        Mode->RoomLeft = [this](int32 ChannelId)
        {
            Line("left the room");
            Library::DisconnectRoomServer(World, ChannelId);
            // The report reads Round for its name and the round's trails and events, so it must
            // come before the increment. StartRound clears that data on a later frame.
            ReportRound(false);
            ++Round;
            Stage = EStage::RoundStart;
        };
        // The answer to a relay needs no action; what counts is the relays heard from the room.
        Mode->Relayed = [](int32) {};
        Mode->Failed = [this](int32 Code, ENolvaErrorCategory Category)
        {
            // A joiner may be faster than the creator, so a missing room means trying again. A
            // failure at 3.10 s allows the next attempt from 3.35 s. The deadline in Run is the
            // only limit on attempts.
            if (Stage == EStage::Joining && Code == kNoRoomYet)
            {
                Stage = EStage::JoinWait;
                NextJoinAt = Seconds() + kJoinRetrySeconds;
                return;
            }
            Line("failed to " + FailedStep + ": " + std::to_string(Code) + " (category " +
                 std::to_string(static_cast<int>(Category)) + ")");
            // Every other failure is final, including a relay that fails in the middle of a round.
            ExitCode = 1;
        };
    }

    FNolvaPropertyMap MemberProperties() const
    {
        return Library::SetStringProperty(FNolvaPropertyMap(), TEXT("name"), Wide(Options.Name));
    }

    void Frame()
    {
        // Runs at every stage, so the character keeps circling while the instance connects, joins
        // or leaves.
        MoveOwnCharacter();
        switch (Stage)
        {
        case EStage::RoundStart: StartRound(); break;
        case EStage::JoinWait:
            if (Seconds() >= NextJoinAt)
                JoinRandom();
            break;
        case EStage::InRoom: InRoomFrame(); break;
        default: break;
        }
    }

    void StartRound()
    {
        // Also true at once for an empty list of rounds, which then ends with exit code 0.
        if (Round >= Options.Rounds.size())
        {
            Line("all rounds done");
            ExitCode = 0;
            return;
        }
        // All of the round's records are reset before the spawn and the join, since both can bring
        // new events.
        Events = FRoundEvents();
        CharacterEvents.StartRound();
        // Set before the spawn, so the characters' logic already has this round's channel when the
        // actor begins.
        DemoCharacterEvents().ChannelId = Channel();
        Trails.clear();
        bSentDone = false;
        Line("round " + RoundName());
        SpawnOwnCharacter();
        if (bCreates())
        {
            Stage = EStage::Searching;
            Library::SearchNode(
                World, 1, 0, Library::CreateNolvaStringEqualsCondition(TEXT("protocol"), Wide(RoundName())),
                FNolvaOrder(), Mode->Bind<FNolvaNodeSearchDelegate>("OnNodes"), Failure("search the node"));
        }
        else
        {
            JoinRandom();
        }
    }

    // Used for the first attempt and for each retry from JoinWait. Stage is set before the
    // request, because the failure handler recognises a retryable join by it.
    void JoinRandom()
    {
        Stage = EStage::Joining;
        Library::JoinRandomNodeRoom(
            World, Channel(), Library::CreateNolvaStringEqualsCondition(TEXT("name"), Wide(RoomName())),
            MemberProperties(), false, Mode->Bind<FNolvaRoomContextOpenDelegate>("OnRoomOpen"),
            Failure("join the room"));
    }

    void Joined(int32 ChannelId)
    {
        Stage = EStage::InRoom;
        JoinedAt = Seconds();
        const FNolvaRoom Room = Library::GetCurrentRoom(World, ChannelId);
        const FNolvaRoomMember Own = Library::GetCurrentRoomMember(World, ChannelId);
        std::string Node = "?";
        std::string Protocol = "?";
        // The context and its weakly held connection can each be absent; the line then shows "?"
        // for node and protocol.
        if (auto Context = GetNetworkFacadeInstance()->GetRoomContext(ChannelId))
        {
            if (auto Connection = Context->GetServerConnection().lock())
            {
                Node = Connection->GetHost() + ":" + std::to_string(Connection->GetPort());
                Protocol = ProtocolName(Connection->GetProtocol());
            }
            // The handlers are added before the member list is read. A member who turns up in both
            // is harmless, as Events.Members is a set.
            ListenToRoom(*Context);
        }
        Line("room joined: room " + std::to_string(Room.Id) + " \"" + Utf8(Room.Name) + "\" node " + Node +
             " protocol " + Protocol + " member " + std::to_string(Own.Id) + " login " +
             (bUsesHttpLogin() ? "http-session" : "application-id"));
        for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World, ChannelId))
        {
            if (Member.Id != Own.Id)
                MemberJoined(Utf8(Member.Name), Member.Id, "in the room");
        }
        // Only the first round measures the clock, so only there is the period set.
        if (Round == 0)
            Library::SetSyncTimePeriod(World, ChannelId, 200);
        // Introduces this instance to those already present; later arrivals get the name from the
        // join handler.
        RelayName();
    }

    void ListenToRoom(RoomContext& Context)
    {
        // A closing room's notifications may still arrive during the next round: they count for theirs.
        auto Rooms = Context.GetRoomClient();
        // Captured by value, while Round is read through this when a notification arrives, so the
        // two differ once the round has moved on.
        const size_t HeardIn = Round;
        Rooms->AddRoomJoinNotificationHandler(
            [this, HeardIn](auto Args)
            {
                if (HeardIn != Round)
                    return;
                auto Member =
                    std::dynamic_pointer_cast<client::match::room::model::CustomizableMatchRoomMember>(
                        Args.message->m_newlyJoinedMember);
                const FNolvaRoomMember Joined(Member);
                MemberJoined(Utf8(Joined.Name), Joined.Id, "joined");
                // The newcomer wasn't there for the earlier greeting and name relay, so both are
                // sent again.
                SendGreet();
                RelayName();
            });
        Rooms->AddRoomLeaveNotificationHandler(
            [this, HeardIn](auto Args)
            {
                if (HeardIn == Round)
                    Line("member " + MemberName(Args.message->m_goneMember) + " left");
            });
        Rooms->AddRoomRelayNotificationHandler(
            [this, HeardIn](auto Args)
            {
                if (HeardIn != Round)
                    return;
                const std::string Text = RelayText(Args.message->m_messageToRelay);
                Line("relay \"" + Text + "\"");
                // Cuts the prefix off: "done:B" adds "B" to Done, while a plain "B" goes to
                // Relays.
                if (Text.starts_with(kDonePrefix))
                    Events.Done.insert(Text.substr(std::string(kDonePrefix).size()));
                else
                    Events.Relays.insert(Text);
            });
    }

    void MemberJoined(const std::string& Name, int32 Id, const char* How)
    {
        Line("member " + std::to_string(Id) + " " + Name + " " + How);
        Events.Members.insert(Name);
    }

    void Relay(const std::string& Text)
    {
        Library::RelayMessageWithReliable(World, Channel(), true,
                                          Library::Conv_StringToNolvaRelayArg(Wide(Text)),
                                          Mode->Bind<FNolvaRoomRelayDelegate>("OnRelayed"), Failure("relay"));
    }
    void RelayName() { Relay(Options.Name); }

    // Leaving takes two steps. The instance first announces that it has seen everyone, then stays
    // until enough others have announced the same, so nobody goes while another still needs its
    // character, relays or greeting.
    void InRoomFrame()
    {
        // One second after joining leaves room for about five sync periods of 200 ms before the
        // clock is read.
        if (Round == 0 && !bClockShown && Seconds() - JoinedAt > 1.0)
        {
            bClockShown = true;
            // Positive when the room's clock is ahead of the local one.
            const FTimespan Offset = Library::GetSynchronizedTime(World, Channel()) - FDateTime::UtcNow();
            Line("clock offset " + std::to_string(std::lround(Offset.GetTotalMilliseconds())) +
                 " ms (the room's clock against this instance's; period " +
                 std::to_string(Library::GetSyncTimePeriod(World, Channel())) + " ms, rtt " +
                 std::to_string(Library::GetSyncRTT(World, Channel())) + " ms)");
        }
        // The own character's first lap closes its circle on the map before anyone leaves.
        if (!bSentDone && OwnLaps >= 1 && SeenEveryone())
        {
            // Limits the announcement to one per round; StartRound clears the flag.
            bSentDone = true;
            Relay(kDonePrefix + Options.Name);
        }
        // With two others, the instance leaves once Done holds two names.
        if (bSentDone && Events.Done.size() >= Options.Others.size())
        {
            // Moving on from InRoom keeps the next frame from asking to leave again.
            Stage = EStage::Leaving;
            Library::LeaveRoom(World, Channel(), Mode->Bind<FNolvaRoomLeaveDelegate>("OnRoomLeft"),
                               Failure("leave the room"));
        }
    }

    // Applies the checks that ReportRound prints, so the decision to leave and the report agree.
    // With no others it is true at once.
    bool SeenEveryone() const
    {
        for (const std::string& Other : Options.Others)
        {
            if (!Seen(SeenChecks(Events, Characters, Other)))
                return false;
        }
        return true;
    }

    // The own character: game code runs it around its circle; its trail is read back from the world.
    void SpawnOwnCharacter()
    {
        if (OwnCharacter != nullptr)
            OwnCharacter->Destroy();
        // Deferred: the replicator meets the round's channel before its begin play looks for a room.
        const FTransform Placed(FQuat::Identity, CirclePoint(0), FVector::OneVector);
        FActorSpawnParameters Parameters;
        Parameters.bDeferConstruction = true;
        OwnCharacter = World->SpawnActor(DemoCharacterClass(), &Placed, Parameters);
        ReplicatorOf(OwnCharacter)->ChannelId = Channel();
        SetTint(OwnCharacter, Wide(Tint()));
        OwnCharacter->FinishSpawning(Placed);
        // The circle's time starts here, so the first move continues from CirclePoint(0), where
        // the actor was placed.
        RoundStartedAt = Seconds();
        NextSampleAt = RoundStartedAt;
        OwnLaps = 0;
    }

    // Gives the position after Elapsed seconds. The name's first letter picks the centre: A at
    // -400, B at 0, C at 400. For B, 0 s gives (120, 0) and 0.375 s, a quarter of a lap, gives (0,
    // 120).
    FVector CirclePoint(double Elapsed) const
    {
        const double Angle = 2 * std::numbers::pi * Elapsed / kLapSeconds;
        const double CentreX = (Options.Name[0] - 'B') * kCentreSpacing;
        return FVector(CentreX + kCircleRadius * std::cos(Angle), kCircleRadius * std::sin(Angle), 0);
    }

    std::string Tint() const
    {
        switch (Options.Name[0])
        {
        case 'A': return "red";
        case 'B': return "green";
        }
        return "blue";
    }

    // Silent until the own character's replica exists: its sync begin sends the first one.
    void SendGreet()
    {
        if (OwnCharacter == nullptr)
            return;
        // Text first, then location, the order in which the Greeted hook takes them.
        const TArray<FNolvaRelayArg> Args = {
            Library::Conv_StringToNolvaRelayArg(Wide("hello from " + Options.Name)),
            Library::Conv_VectorToNolvaRelayArg(OwnCharacter->GetActorLocation())};
        Library::SendRpcToOtherMembers(World, OwnCharacter, TEXT("Greet"), Args);
    }

    static std::string OwnerOf(const AActor* Character)
    {
        return Utf8(ReplicatorOf(Character)->GetRoomMember().Name);
    }

    // Looks among the channel's current members, so a sender who has already left gives an empty
    // name.
    std::string NameOfMember(int32 Id) const
    {
        for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World, Channel()))
        {
            if (Member.Id == Id)
                return Utf8(Member.Name);
        }
        return std::string();
    }

    // The characters' Blueprint logic calls into the game here, as into a game mode.
    void BindCharacters()
    {
        FDemoCharacterEvents& Hooks = DemoCharacterEvents();
        Hooks.SyncBegan = [this](AActor* Character)
        {
            // The own character's sync begin is the first moment its greeting can go out; it is
            // never recorded as a copy.
            if (Character == OwnCharacter)
            {
                SendGreet();
                return;
            }
            if (!IsRemoteCopy(Character))
                return;
            FDemoCharacters::FCopy Copy{Character, OwnerOf(Character),
                                        ReplicatorOf(Character)->GetNetworkId().NumericId};
            Line("remote character " + std::to_string(Copy.NetworkId) + " of " + Copy.Owner +
                 " appeared (tint " + Utf8(TintOf(Character)) + ")");
            // Moved only after the line above has read it.
            CharacterEvents.Copies[Character] = std::move(Copy);
        };
        Hooks.Ended = [this](AActor* Character)
        {
            // Only recorded copies are found, so the own character's end passes silently.
            const auto Found = CharacterEvents.Copies.find(Character);
            if (Found == CharacterEvents.Copies.end())
                return;
            Line("remote character " + std::to_string(Found->second.NetworkId) + " of " +
                 Found->second.Owner + " went");
            CharacterEvents.Copies.erase(Found);
        };
        // A copy's first values can land before its sync begins, while its replicator names no owner yet.
        Hooks.LapsReplicated = [this](AActor* Character)
        {
            if (!IsRemoteCopy(Character))
                return;
            const std::string Owner = OwnerOf(Character);
            const int32 Laps = LapsOf(Character);
            Line(
                "OnRep_Laps of " +
                (Owner.empty() ? std::string("a remote character before its sync") : Owner + "'s character") +
                ": " + std::to_string(Laps));
            // A lap count of 0 is only the starting value and proves no lap. Without an owner the
            // value is printed but can't be credited to anyone.
            if (Laps >= 1 && !Owner.empty())
                CharacterEvents.Lapped.insert(Owner);
        };
        Hooks.Greeted =
            [this](AActor*, const FString& Text, const FVector& Where, const FNolvaRpcContext& Context)
        {
            Line("Greet \"" + Utf8(Text) + "\" at " + Position(Where) + " from member " +
                 std::to_string(Context.SenderMemberId));
            // The sender is taken from the call's context rather than from the greeting's text,
            // and counts only if it is a current member.
            const std::string Sender = NameOfMember(Context.SenderMemberId);
            if (!Sender.empty())
                CharacterEvents.Greeters.insert(Sender);
        };
        // Prints only; the membership check is fed by MemberJoined.
        Hooks.MemberChanged = [this](const FNolvaRoomMember& Member, bool bJoined)
        { Line("listener: member " + std::to_string(Member.Id) + (bJoined ? " joined" : " left")); };
    }

    void MoveOwnCharacter()
    {
        if (OwnCharacter == nullptr)
            return;
        // Position and laps follow from elapsed time, not from the number of frames, so a slow
        // frame doesn't slow the character down.
        const double Elapsed = Seconds() - RoundStartedAt;
        OwnCharacter->SetActorLocation(CirclePoint(Elapsed));
        OwnLaps = static_cast<int>(Elapsed / kLapSeconds);
        // Raises the count by one per frame at most, so no value is skipped. If a stall takes
        // OwnLaps from 1 to 3, the character shows 2 on this frame and 3 on the next.
        if (OwnLaps > LapsOf(OwnCharacter))
            SetLaps(OwnCharacter, LapsOf(OwnCharacter) + 1);
        if (Seconds() >= NextSampleAt)
        {
            // Steps from the planned time rather than from now, so small delays don't add up.
            // After a stall it catches up by one sample per frame.
            NextSampleAt += kTrailSampleSeconds;
            const FVector Where = OwnCharacter->GetActorLocation();
            Trails.push_back({static_cast<char>(std::tolower(Options.Name[0])), Where.X, Where.Y});
            if (Characters != nullptr)
            {
                for (const FRemoteCharacterPosition& Remote : Characters->RemotePositions())
                {
                    // A copy without an owner name has no letter to draw.
                    if (!Remote.Owner.empty())
                        Trails.push_back(
                            {static_cast<char>(std::tolower(Remote.Owner[0])), Remote.X, Remote.Y});
                }
            }
        }
    }

    // The round's map and checks for the launcher, and on a failed round what is missing.
    void ReportRound(bool bFailed)
    {
        for (const std::string& Row : MapRows())
            std::printf("@map %s %s\n", RoundName().c_str(), Row.c_str());
        std::vector<std::string> Missing;
        for (const std::string& Other : Options.Others)
        {
            // Gives a row such as "@seen tcp A B" followed by one name=result pair for each check.
            std::string Row = "@seen " + RoundName() + " " + Options.Name + " " + Other;
            for (const FCheck& Check : SeenChecks(Events, Characters, Other))
            {
                Row += std::string(" ") + Check.Name + "=" + ResultText(Check.Result);
                // Only a plain No counts as missing; any other result appears in the row alone.
                if (Check.Result == ECheckResult::No)
                    Missing.push_back(std::string(Check.Name) + " of " + Other);
            }
            std::printf("%s\n", Row.c_str());
        }
        if (bFailed)
        {
            std::string Text = "missing in round " + RoundName() + ":";
            for (const std::string& What : Missing)
                Text += " " + What + ",";
            // If every check passed, the round can only have been waiting for the others'
            // announcements. Otherwise the last comma is dropped.
            if (Missing.empty())
                Text += " the others' \"done\"";
            else
                Text.pop_back();
            Line(Text);
        }
        std::fflush(stdout);
    }

    // Draws the trails on a grid of 40 by 12. The half sizes are 400 + 168 = 568 and 168, so B's
    // start at (120, 0) falls in column 24, row 6. Larger Y lies further down.
    std::vector<std::string> MapRows() const
    {
        std::vector<std::string> Rows(kMapRows, std::string(kMapColumns, '.'));
        const double HalfWidth = kCentreSpacing + kCircleRadius * 1.4;
        const double HalfHeight = kCircleRadius * 1.4;
        const auto Plot = [&](double X, double Y, char Letter)
        {
            const int Column = static_cast<int>((X + HalfWidth) / (2 * HalfWidth) * kMapColumns);
            const int Row = static_cast<int>((Y + HalfHeight) / (2 * HalfHeight) * kMapRows);
            // Points outside the grid are dropped.
            if (Column >= 0 && Column < kMapColumns && Row >= 0 && Row < kMapRows)
                Rows[Row][Column] = Letter;
        };
        for (const FTrailPoint& Point : Trails)
            Plot(Point.X, Point.Y, Point.Letter);
        // Later points overwrite earlier ones, leaving each letter's latest position. The pointers
        // stay valid because Trails isn't changed here.
        std::map<char, const FTrailPoint*> Last;
        for (const FTrailPoint& Point : Trails)
            Last[Point.Letter] = &Point;
        // Drawn after all trails, so no trail covers a capital.
        for (const auto& [Letter, Point] : Last)
            Plot(Point->X, Point->Y, static_cast<char>(std::toupper(Letter)));
        return Rows;
    }

    // A reference, so the caller's options must outlive the instance.
    const FInstanceOptions& Options;
    const Clock::time_point Start;
    UWorld* World = nullptr;
    UNolvaDemoGameMode* Mode = nullptr;
    // Empty while the run goes on; the first frame that ends with a value is the last.
    std::optional<int> ExitCode;
    EStage Stage = EStage::ConnectingMaster;
    std::string FailedStep;
    size_t Round = 0;
    // On the scale of Seconds(), as are the other times below.
    double NextJoinAt = 0;
    double JoinedAt = 0;
    bool bClockShown = false;
    bool bSentDone = false;
    FRoundEvents Events;
    FDemoCharacters CharacterEvents;
    const IDemoCharacterSource* Characters = &CharacterEvents;
    AActor* OwnCharacter = nullptr;
    double RoundStartedAt = 0;
    double NextSampleAt = 0;
    int OwnLaps = 0;
    std::vector<FTrailPoint> Trails;
};

} // namespace

int RunInstance(const FInstanceOptions& Options)
{
    // Installed before the instance exists, so a stop request during startup is kept and noticed
    // after the first frame.
    std::signal(SIGTERM, AskToStop);
    FDemoInstance Instance(Options);
    return Instance.Run();
}

} // namespace nolva::demo
