// Member A of a two-process test: this process's game, facade and development server (FPluginTestWorld),
// with the test content registered and its game-types table in the project; member B is a nolva-test-instance
// started with the server's ports. A's frames run on real time, as B's do.
#pragma once

#include <sys/wait.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameFramework/Actor.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "plugin/content/TestContent.h"
#include "plugin/support/PluginTestWorld.h"
#include "plugin/twoprocess/TestInstance.h"

namespace nolva::plugin::test
{

class FTwoProcessWorld : public FPluginTestWorld
{
protected:
    static constexpr int32 Channel = 3;

    void SetUp() override
    {
        content::RegisterContent();
        Project.WriteConfig("DefaultGameNolvaTypes.ini", content::GameTypesIni());
        FPluginTestWorld::SetUp();
        content::RacerHooks().BeginPlay = [this](AActor* Racer) { BegunRacers.emplace_back(Racer); };
    }
    void TearDown() override
    {
        content::RacerHooks() = {};
        Instances.clear();
        EachFrame = nullptr;
        FPluginTestWorld::TearDown();
    }

    // One paced frame of A: the world's tick, then the server. RunFor asks before each frame, so the first
    // answer lets the one tick run.
    void Step()
    {
        bool bTicked = false;
        Game->RunFor(1.0, 100.0,
                     [this, &bTicked]
                     {
                         if (!bTicked)
                         {
                             bTicked = true;
                             return false;
                         }
                         Server->Process();
                         return true;
                     });
        if (EachFrame)
            EachFrame();
    }
    std::function<void()> Stepper()
    {
        return [this] { Step(); };
    }
    // A's frames until Done holds; the cap only stops a wait that would never end.
    bool RunUntil(const std::function<bool()>& Done)
    {
        return Game->RunFor(FTestInstance::SafetyCapSeconds, 100.0,
                            [&]
                            {
                                Server->Process();
                                if (EachFrame)
                                    EachFrame();
                                return Done();
                            });
    }

    std::vector<std::string> ServerPorts() const
    {
        return {"--tcp",         std::to_string(Server->GetRoomTcpPort()),
                "--udp",         std::to_string(Server->GetRoomReliableUdpPort()),
                "--multiport",   std::to_string(Server->GetMultiPortTcpPort()),
                "--application", ApplicationId};
    }
    // A started instance that reported ready, or null (with a failure recorded).
    FTestInstance* StartInstance()
    {
        auto Started = std::make_unique<FTestInstance>(ServerPorts());
        EXPECT_TRUE(Started->Started()) << Started->Problem();
        const auto Ready = Started->WaitFor("ready", Stepper());
        EXPECT_TRUE(Ready) << Started->Problem();
        if (!Ready)
            return nullptr;
        // The pid the harness ends is the game's own, not a wrapper's.
        EXPECT_EQ(Ready->Get("pid"), std::to_string(Started->GetPid()));
        Instances.push_back(std::move(Started));
        return Instances.back().get();
    }
    // Sends the command and waits for the line named Answer; a refusal or failure line ends the wait (and
    // fails the test) at once.
    std::optional<FInstanceLine> Command(FTestInstance& Instance, const std::vector<std::string>& Words,
                                         const std::string& Answer)
    {
        EXPECT_TRUE(Instance.Send(Words));
        auto Line = Instance.WaitFor([&](const FInstanceLine& L)
                                     { return L.Name == Answer || L.Name == "error" || L.Name == "failed"; },
                                     Stepper());
        EXPECT_TRUE(Line) << Words[0] << ": " << Instance.Problem();
        if (Line && Line->Name != Answer)
        {
            ADD_FAILURE() << Words[0] << ": " << Line->Format();
            return std::nullopt;
        }
        return Line;
    }

    // The room server's port for a protocol of the library.
    int32 PortFor(const std::string& Protocol) const
    {
        if (Protocol == "UDP")
            return Server->GetRoomReliableUdpPort();
        if (Protocol == "MULTIPORT")
            return Server->GetMultiPortTcpPort();
        return Server->GetRoomTcpPort();
    }
    // A connects and creates a room on the channel through the library; its room id. Each transport's
    // listener keeps rooms of its own, so B joins over the same protocol.
    int32 OpenRoomInA(const std::string& Protocol = "TCP", int32 OnChannel = Channel)
    {
        const size_t Before = Probe->Answers();
        Library::ConnectToRoomServer(
            World(), FString(u"127.0.0.1"), PortFor(Protocol), FString(UTF8_TO_TCHAR(Protocol.c_str())),
            OnChannel, Probe->Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"), Probe->Failure());
        EXPECT_TRUE(RunUntil([&] { return Probe->Answers() >= Before + 1; }));
        Library::CreateRoom(World(), OnChannel, {}, {}, false,
                            Probe->Bind<FNolvaRoomContextOpenDelegate>("OnChannel"), Probe->Failure());
        EXPECT_TRUE(RunUntil([&] { return Probe->Answers() >= Before + 2; }));
        EXPECT_TRUE(Probe->Failures.empty());
        return Library::GetCurrentRoom(World(), OnChannel).Id;
    }
    std::vector<int32> MemberIdsInA(int32 OnChannel = Channel)
    {
        std::vector<int32> Ids;
        for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World(), OnChannel))
            Ids.push_back(Member.Id);
        std::sort(Ids.begin(), Ids.end());
        return Ids;
    }

    // A's room on the channel, B started and joined to it; B's member id, 0 on failure.
    int32 MeetB(FTestInstance*& B) { return JoinB(OpenRoomInA(), B); }
    // B started and joined to A's room RoomId on the channel; B's member id, 0 on failure.
    int32 JoinB(int32 RoomId, FTestInstance*& B)
    {
        B = StartInstance();
        if (B == nullptr || RoomId == 0)
            return 0;
        const std::string Ch = std::to_string(Channel);
        if (!Command(*B, {"init"}, "ok") || !Command(*B, {"connect", Ch, "TCP"}, "connected"))
            return 0;
        const auto Joined = Command(*B, {"join", Ch, std::to_string(RoomId)}, "room-joined");
        if (!Joined || !RunUntil([&] { return MemberIdsInA().size() == 2; }))
            return 0;
        return std::stoi(Joined->Get("member").value_or("0"));
    }

    // B's lines up to and including the first one Match accepts, in order; empty (with a failure recorded)
    // when none came.
    std::vector<FInstanceLine> LinesUntil(FTestInstance& B, const FTestInstance::FMatch& Match)
    {
        std::vector<FInstanceLine> Seen;
        const auto Found = B.WaitFor(
            [&](const FInstanceLine& Line)
            {
                Seen.push_back(Line);
                return Match(Line);
            },
            Stepper());
        EXPECT_TRUE(Found) << B.Problem();
        if (!Found)
            Seen.clear();
        return Seen;
    }

    void ExpectCleanQuit(FTestInstance& B)
    {
        const auto Status = B.Quit(Stepper());
        ASSERT_TRUE(Status) << B.Problem();
        EXPECT_TRUE(WIFEXITED(*Status) && WEXITSTATUS(*Status) == 0) << "wait status " << *Status;
    }

    // A copy in A's world: begun here and tagged as a remote object.
    AActor* CopyInA() const
    {
        for (const TWeakObjectPtr<AActor>& Racer : BegunRacers)
            if (IsValid(Racer.Get()) && Racer->ActorHasTag(NolvaSDKTables::RemoteObjectTag))
                return Racer.Get();
        return nullptr;
    }
    // The replicator of A's copy of B's racer Id once the copy is switched on: a copy, not owned here; null
    // (with a failure recorded) when none came.
    UNolvaReplicatorComponent* WaitForCopyInA(const std::string& Id)
    {
        EXPECT_TRUE(RunUntil([&] { return CopyInA() != nullptr && !CopyInA()->IsHidden(); }));
        UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(CopyInA());
        EXPECT_NE(Replicator, nullptr);
        if (Replicator == nullptr)
            return nullptr;
        EXPECT_EQ(std::to_string(Replicator->GetNetworkId().NumericId), Id);
        EXPECT_FALSE(Replicator->GetIsOwner());
        return Replicator;
    }

    std::vector<std::unique_ptr<FTestInstance>> Instances;
    // Every racer that began play in A's world, owned or a copy.
    std::vector<TWeakObjectPtr<AActor>> BegunRacers;
    // What else A polls after each of its frames (a kit client of this process, say).
    std::function<void()> EachFrame;
};

} // namespace nolva::plugin::test
