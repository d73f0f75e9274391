// Hand-over between game instances: B owns a racer or a runner whose replica passes on when B's connection
// closes, and B dies. The room server gives the replica to A, the room's first member: A's copy receives
// ownership, names A as its member and sends A's sets (the racer's variables, the runner's movement
// synchroniser's position), which a plain kit client of the room, the third member, receives.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GameFramework/Actor.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaMovementSynchronizer.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "net/object/NumberImpl.h"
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

// The racer's and the runner's types in the content's game-types table.
constexpr int32 RacerType = 1;
constexpr int32 RunnerType = 2;
// The movement synchroniser's property ids of the position's X and Y.
constexpr std::int32_t PositionXId = 1;
constexpr std::int32_t PositionYId = 3;

// A float of a kit copy that keeps every value the room sent it; a value that is no float is kept as NaN.
class FRecordedFloat final : public nolva::client::ingame::sync::SyncProperty
{
public:
    FRecordedFloat(std::int32_t InId, std::vector<float>& InValues) : Id(InId), Values(InValues) {}
    std::int32_t GetId() const override { return Id; }
    std::string GetName() const override { return {}; }
    std::shared_ptr<nolva::net::object::Object> GetValue() const override { return nullptr; }
    void SetValue(std::shared_ptr<nolva::net::object::Object> Value) override
    {
        const auto* Number = dynamic_cast<const nolva::net::object::FloatNumber*>(Value.get());
        Values.push_back(Number != nullptr ? Number->m_value : std::numeric_limits<float>::quiet_NaN());
    }

private:
    std::int32_t Id;
    std::vector<float>& Values;
};

// The kit client's copies of runners: each records the position's X and Y it is sent.
class FRunnerCopySpawner final : public nolva::client::ingame::object::NetworkObjectSpawner
{
public:
    explicit FRunnerCopySpawner(std::vector<std::string>& InLog) : Log(InLog) {}

    std::shared_ptr<nolva::client::ingame::object::NetworkObject> CreateInstance() override
    {
        auto Copy = std::make_shared<nolva::client::ingame::test::TestNetworkObject>(RunnerType, Log);
        auto Group = std::make_shared<nolva::client::ingame::sync::ManualSyncGroup>();
        Group->AddProperty(std::make_shared<FRecordedFloat>(PositionXId, Xs));
        Group->AddProperty(std::make_shared<FRecordedFloat>(PositionYId, Ys));
        Copy->AddSyncGroup(Group);
        ++Made;
        return Copy;
    }
    std::shared_ptr<nolva::client::ingame::object::NetworkObject> CreateDeferredInstance() override
    {
        return CreateInstance();
    }
    void CompleteInstance(std::shared_ptr<nolva::client::ingame::object::NetworkObject> Object) override
    {
        Object->InitializeFromReplica();
    }

    // Whether the last X and Y received are the point's.
    bool LastIs(const FVector& Point) const
    {
        return !Xs.empty() && !Ys.empty() && Xs.back() == static_cast<float>(Point.X) &&
               Ys.back() == static_cast<float>(Point.Y);
    }

    std::vector<float> Xs;
    std::vector<float> Ys;
    int Made = 0;

private:
    std::vector<std::string>& Log;
};

class HandOverTest : public FTwoProcessWorld
{
protected:
    void TearDown() override
    {
        if (Probe != nullptr)
            Probe->RemoveFromRoot();
        KitContext.reset();
        KitConnection.reset();
        EachFrame = nullptr;
        Kit.reset();
        FTwoProcessWorld::TearDown();
    }

    // The kit client joins A's room over TCP with a spawner of racer copies that keep "Laps" and one of
    // runner copies that record their positions.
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
        KitRunners = std::make_shared<FRunnerCopySpawner>(KitLog);
        KitConnection->JoinRoom(RoomId, {}, "", false,
                                [&](std::shared_ptr<RoomContext> Joined)
                                {
                                    KitContext = Joined;
                                    Joined->GetNetworkObjectManager()->RegisterSpawner(RacerType, KitSpawner);
                                    Joined->GetNetworkObjectManager()->RegisterSpawner(RunnerType,
                                                                                       KitRunners);
                                },
                                nullptr, {});
        return RunUntil([&] { return KitContext != nullptr; });
    }
    // A's room with B and the kit client in it, and the member ids of B and A; false on a failure.
    bool MeetBAndKitClient(FTestInstance*& B, int32& BId, int32& AId)
    {
        if (Initialize() == nullptr)
            return false;
        BId = MeetB(B);
        AId = Library::GetCurrentRoomMember(World(), Channel).Id;
        return BId != 0 && JoinKitClient(Library::GetCurrentRoom(World(), Channel).Id) &&
               RunUntil([&] { return MemberIdsInA().size() == 3; });
    }
    // Kills B and waits until the copy behind Replicator has received ownership, once, and B has left.
    void KillBAndHandOver(FTestInstance& B, UNolvaReplicatorComponent* Replicator, int32 BId, int32 AId)
    {
        Probe = NewObject<UHandOverProbe>(GetTransientPackage());
        Probe->AddToRoot();
        Replicator->OnOwnershipReceived.AddDynamic(Probe, &UHandOverProbe::OnOwnershipReceived);
        // Killed, B says nothing more: the room server sees its connection close.
        ASSERT_EQ(::kill(B.GetPid(), SIGKILL), 0);
        ASSERT_TRUE(RunUntil([&] { return B.ExitStatus().has_value(); }));
        EXPECT_TRUE(WIFSIGNALED(*B.ExitStatus()) && WTERMSIG(*B.ExitStatus()) == SIGKILL);
        ASSERT_TRUE(RunUntil([&] { return Probe->Received > 0; }));
        EXPECT_EQ(Probe->Received, 1);
        EXPECT_TRUE(Replicator->GetIsOwnerAndReplicating());
        EXPECT_EQ(Replicator->GetRoomMember().Id, AId);
        ASSERT_TRUE(RunUntil([&] { return MemberIdsInA().size() == 2; }));
        const std::vector<int32> Left = MemberIdsInA();
        EXPECT_EQ(std::count(Left.begin(), Left.end(), BId), 0);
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
    std::shared_ptr<FRunnerCopySpawner> KitRunners;
    std::vector<std::string> KitLog;
    UHandOverProbe* Probe = nullptr;
};

TEST_F(HandOverTest, AKilledOwnersRacerPassesToAWhoseSetsReachTheKitClient)
{
    FTestInstance* B = nullptr;
    int32 BId = 0;
    int32 AId = 0;
    ASSERT_TRUE(MeetBAndKitClient(B, BId, AId));

    const auto Spawned = Command(*B, {"spawn", std::to_string(Channel), "ChangeOwnership"}, "spawned");
    ASSERT_TRUE(Spawned);
    const std::string Id = Spawned->Get("id").value_or("-1");
    ASSERT_TRUE(Command(*B, {"set", Id, "Laps", "5"}, "ok"));
    ASSERT_TRUE(RunUntil([&] { return KitLaps() == 5; }));
    UNolvaReplicatorComponent* Replicator = WaitForCopyInA(Id);
    ASSERT_NE(Replicator, nullptr);
    const TWeakObjectPtr<AActor> Copy(Replicator->GetOwner());
    EXPECT_EQ(Replicator->GetRoomMember().Id, BId);

    const pid_t BPid = B->GetPid();
    KillBAndHandOver(*B, Replicator, BId, AId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Copy.IsValid());

    // The copy is A's now: its sets go out, the kit client's copy follows, the kit client made no other.
    for (const int Laps : {6, -3})
    {
        SCOPED_TRACE(Laps);
        ASSERT_TRUE(content::SetRacerVariable(Copy.Get(), "Laps", std::to_string(Laps)));
        ASSERT_TRUE(RunUntil([&] { return KitLaps() == Laps; }));
    }
    EXPECT_EQ(KitSpawner->made.size(), 1u);
    EXPECT_EQ(Replicator->GetRoomMember().Id, AId);

    Instances.clear();
    EXPECT_TRUE(IsGoneChild(BPid));
}

// The runner's synchroniser turns from receiver into sender on the hand-over, with a properties group built
// over the new state: what reaches the kit client afterwards are positions A's runner stood at.
TEST_F(HandOverTest, AKilledOwnersRunnerPassesToAWhoseSynchroniserReachesTheKitClient)
{
    FTestInstance* B = nullptr;
    int32 BId = 0;
    int32 AId = 0;
    ASSERT_TRUE(MeetBAndKitClient(B, BId, AId));

    const auto Spawned = Command(*B, {"spawn-runner", std::to_string(Channel), "ChangeOwnership"}, "spawned");
    ASSERT_TRUE(Spawned);
    const std::string Id = Spawned->Get("id").value_or("-1");
    const FVector AtB(50.0, -20.0, 0.0);
    ASSERT_TRUE(Command(*B, {"move", Id, "50", "-20", "0"}, "ok"));
    ASSERT_TRUE(RunUntil([&] { return KitRunners->LastIs(AtB); }));
    UNolvaReplicatorComponent* Replicator = WaitForCopyInA(Id);
    ASSERT_NE(Replicator, nullptr);
    const TWeakObjectPtr<AActor> Copy(Replicator->GetOwner());
    const auto* Movement = Copy->FindComponentByClass<UNolvaMovementSynchronizer>();
    ASSERT_NE(Movement, nullptr);
    ASSERT_TRUE(
        RunUntil([&] { return FVector::Dist(Copy->GetActorLocation(), AtB) <= Movement->NearDistance; }));
    EXPECT_EQ(Replicator->GetRoomMember().Id, BId);

    const pid_t BPid = B->GetPid();
    KillBAndHandOver(*B, Replicator, BId, AId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Copy.IsValid());
    const size_t XsBefore = KitRunners->Xs.size();
    const size_t YsBefore = KitRunners->Ys.size();
    std::vector<float> StoodX = {static_cast<float>(Copy->GetActorLocation().X)};
    std::vector<float> StoodY = {static_cast<float>(Copy->GetActorLocation().Y)};

    // A moves the runner; the kit client's copy follows, and the runner, a sender now, stays where put.
    for (const FVector& Point : {FVector(300.0, 120.0, 0.0), FVector(-150.0, 40.0, 0.0)})
    {
        SCOPED_TRACE(Point.X);
        ASSERT_TRUE(Copy->SetActorLocation(Point));
        StoodX.push_back(static_cast<float>(Point.X));
        StoodY.push_back(static_cast<float>(Point.Y));
        ASSERT_TRUE(RunUntil([&] { return KitRunners->LastIs(Point); }));
        EXPECT_EQ(Copy->GetActorLocation(), Point);
    }
    const auto Stood = [](const std::vector<float>& Places, float Value)
    { return std::find(Places.begin(), Places.end(), Value) != Places.end(); };
    for (size_t I = XsBefore; I < KitRunners->Xs.size(); ++I)
        EXPECT_TRUE(Stood(StoodX, KitRunners->Xs[I])) << "X " << KitRunners->Xs[I];
    for (size_t I = YsBefore; I < KitRunners->Ys.size(); ++I)
        EXPECT_TRUE(Stood(StoodY, KitRunners->Ys[I])) << "Y " << KitRunners->Ys[I];
    EXPECT_EQ(KitRunners->Made, 1);
    EXPECT_EQ(Replicator->GetRoomMember().Id, AId);

    Instances.clear();
    EXPECT_TRUE(IsGoneChild(BPid));
}

} // namespace
