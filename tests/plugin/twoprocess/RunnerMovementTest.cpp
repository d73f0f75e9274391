// A runner's movement between game instances: its movement synchroniser sends the owner's position as sync
// properties, and the other member's copy steps after it until it stands within NearDistance of the owner.
#include <string>

#include "GameFramework/Actor.h"
#include "Replication/NolvaMovementSynchronizer.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "plugin/twoprocess/TwoProcessWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::plugin::test::instance::FInstanceLine;

class RunnerMovementTest : public FTwoProcessWorld
{
};

// The owner moves once and stops; B's copy comes within NearDistance of where it stands.
TEST_F(RunnerMovementTest, TheCopyComesWithinNearDistanceOfTheStoppedOwner)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    AActor* Runner = content::SpawnRunner(World(), Channel);
    ASSERT_NE(Runner, nullptr);
    const auto* Movement = Runner->FindComponentByClass<UNolvaMovementSynchronizer>();
    ASSERT_NE(Movement, nullptr);
    UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Runner);
    ASSERT_TRUE(RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }));
    const std::string Id = std::to_string(Replicator->GetNetworkId().NumericId);
    const auto Copy =
        B->WaitFor([&](const FInstanceLine& L) { return L.Name == "copy" && L.Get("id") == Id; }, Stepper());
    ASSERT_TRUE(Copy) << B->Problem();

    ASSERT_TRUE(Runner->SetActorLocation(FVector(300.0, 120.0, 0.0)));
    // Stopped: a few frames of A change nothing more.
    for (int I = 0; I < 3; ++I)
        Step();
    const FVector Stopped = Runner->GetActorLocation();
    Step();
    ASSERT_EQ(Runner->GetActorLocation(), Stopped);

    ASSERT_TRUE(Command(*B,
                        {"near", Id, std::to_string(Stopped.X), std::to_string(Stopped.Y),
                         std::to_string(Stopped.Z), std::to_string(Movement->NearDistance)},
                        "ok"));
    const auto Near = B->WaitFor(
        [&](const FInstanceLine& L) { return L.Name == "near" && L.Get("id") == Id; }, Stepper(), 256);
    ASSERT_TRUE(Near) << B->Problem();
    EXPECT_LE(std::stod(Near->Get("distance").value_or("1e9")), Movement->NearDistance);
    EXPECT_EQ(Runner->GetActorLocation(), Stopped);
}

} // namespace
