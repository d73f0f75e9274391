// Hand-over between game instances: B owns a racer whose replica passes on when B's connection closes, and B
// dies. The room server gives the replica to A, the room's first member: A's copy receives ownership, names
// A as its member and sends A's sets, which a plain kit client of the room, the third member, receives.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameFramework/Actor.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "plugin/twoprocess/TwoProcessWorld.h"
#include "support/NetworkObjectTestSupport.h"

// Counts a replicator's ownership events.
UCLASS()
class UHandOverProbe : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnOwnershipReceived() { ++Received; }

    int Received = 0;
};

IMPLEMENT_NOLVA_CLASS(UHandOverProbe, UObject, "/Script/NolvaTwoProcessTests",
                      [](auto& C)
                      { C.Function(TEXT("OnOwnershipReceived"), &UHandOverProbe::OnOwnershipReceived, {}); })

namespace
{

using namespace nolva::plugin::test;
using nolva::client::ingame::network::NolvaClient;
using nolva::client::ingame::network::RoomContext;
using nolva::client::ingame::network::RoomServerConnection;
using nolva::client::ingame::test::IntOf;
using nolva::client::ingame::test::PropertyOf;
using nolva::client::ingame::test::TestSpawner;

// The racer's type in the content's game-types table.
constexpr int32 RacerType = 1;

class HandOverTest : public FTwoProcessWorld
{
protected:
    void TearDown() override
    {
        KitContext.reset();
        KitConnection.reset();
        EachFrame = nullptr;
        Kit.reset();
        FTwoProcessWorld::TearDown();
    }

    // The kit client joins A's room over TCP with a spawner of racer copies that keep "Laps".
    bool JoinKitClient(int32 RoomId)
    {
        Kit = NolvaClient::Create(ApplicationId);
        EachFrame = [this] { Kit->Poll(); };
        Kit->ConnectRoomServer(
            "127.0.0.1", Server->GetRoomTcpPort(), 0,
            [&](nolva::client::ingame::network::RoomServerConnectEventArgs Args)
            { KitConnection = Args.m_connection; },
            [](nolva::client::ingame::network::ServerConnectFailedEventArgs) {});
        if (!RunUntil([&] { return KitConnection != nullptr; }))
            return false;
        KitSpawner = std::make_shared<TestSpawner>(RacerType, KitLog);
        KitSpawner->propertyNames = {"BP_Racer_C.Laps"};
        KitConnection->JoinRoom(RoomId, {}, "", false,
                                [&](std::shared_ptr<RoomContext> Joined)
                                {
                                    KitContext = Joined;
                                    Joined->GetNetworkObjectManager()->RegisterSpawner(RacerType, KitSpawner);
                                },
                                nullptr, {});
        return RunUntil([&] { return KitContext != nullptr; });
    }
    // "Laps" of the kit client's copy, or -999 without one.
    int KitLaps() const
    {
        return KitSpawner->made.empty() ? -999 : IntOf(PropertyOf(*KitSpawner->made.back()).value);
    }

    std::shared_ptr<NolvaClient> Kit;
    std::shared_ptr<RoomServerConnection> KitConnection;
    std::shared_ptr<RoomContext> KitContext;
    std::shared_ptr<TestSpawner> KitSpawner;
    std::vector<std::string> KitLog;
};

TEST_F(HandOverTest, AKilledOwnersRacerPassesToAWhoseSetsReachTheKitClient)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    const int32 BId = MeetB(B);
    ASSERT_NE(BId, 0);
    const int32 AId = Library::GetCurrentRoomMember(World(), Channel).Id;
    ASSERT_TRUE(JoinKitClient(Library::GetCurrentRoom(World(), Channel).Id));
    ASSERT_TRUE(RunUntil([&] { return MemberIdsInA().size() == 3; }));

    const auto Spawned = Command(*B, {"spawn", std::to_string(Channel), "ChangeOwnership"}, "spawned");
    ASSERT_TRUE(Spawned);
    const std::string Id = Spawned->Get("id").value_or("-1");
    ASSERT_TRUE(Command(*B, {"set", Id, "Laps", "5"}, "ok"));
    ASSERT_TRUE(RunUntil([&] { return KitLaps() == 5; }));
    UNolvaReplicatorComponent* Replicator = WaitForCopyInA(Id);
    ASSERT_NE(Replicator, nullptr);
    const TWeakObjectPtr<AActor> Copy(Replicator->GetOwner());
    EXPECT_EQ(Replicator->GetRoomMember().Id, BId);
    auto* Probe = NewObject<UHandOverProbe>(GetTransientPackage());
    Probe->AddToRoot();
    Replicator->OnOwnershipReceived.AddDynamic(Probe, &UHandOverProbe::OnOwnershipReceived);

    // Killed, B says nothing more: the room server sees its connection close.
    const pid_t BPid = B->GetPid();
    ASSERT_EQ(::kill(BPid, SIGKILL), 0);
    ASSERT_TRUE(RunUntil([&] { return B->ExitStatus().has_value(); }));
    EXPECT_TRUE(WIFSIGNALED(*B->ExitStatus()) && WTERMSIG(*B->ExitStatus()) == SIGKILL);
    ASSERT_TRUE(RunUntil([&] { return Probe->Received > 0; }));
    EXPECT_EQ(Probe->Received, 1);
    ASSERT_TRUE(Copy.IsValid());
    EXPECT_TRUE(Replicator->GetIsOwnerAndReplicating());
    EXPECT_EQ(Replicator->GetRoomMember().Id, AId);
    ASSERT_TRUE(RunUntil([&] { return MemberIdsInA().size() == 2; }));
    const std::vector<int32> Left = MemberIdsInA();
    EXPECT_EQ(std::count(Left.begin(), Left.end(), BId), 0);

    // The copy is A's now: its sets go out, the kit client's copy follows, the kit client made no other.
    for (const int Laps : {6, -3})
    {
        SCOPED_TRACE(Laps);
        ASSERT_TRUE(content::SetRacerVariable(Copy.Get(), "Laps", std::to_string(Laps)));
        ASSERT_TRUE(RunUntil([&] { return KitLaps() == Laps; }));
    }
    EXPECT_EQ(KitSpawner->made.size(), 1u);
    EXPECT_EQ(Replicator->GetRoomMember().Id, AId);

    Probe->RemoveFromRoot();
    Instances.clear();
    EXPECT_TRUE(IsGoneChild(BPid));
}

} // namespace
