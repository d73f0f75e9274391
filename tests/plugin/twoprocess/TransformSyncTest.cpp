// A glider's transform between game instances: its transform sync component publishes the owner's location
// and rotation at the replicator's rate, and the other member's copy moves toward them. Once the owner stops
// nothing new is published, and after two send intervals of silence the copy is snapped onto the last
// received state: it stands where the owner stands, turned as the owner is turned, in the owner's movement
// mode.
#include <string>

#include "GameFramework/Actor.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/NolvaTransformSyncComponent.h"
#include "plugin/content/MovementContent.h"
#include "plugin/twoprocess/TwoProcessWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::plugin::test::instance::FInstanceLine;

class TransformSyncTest : public FTwoProcessWorld
{
};

// Each place below is exact in a float, which is how the component publishes it.
TEST_F(TransformSyncTest, TheCopyStandsOnTheStoppedOwnersTransform)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    AActor* Glider = content::SpawnGlider(World(), Channel);
    ASSERT_NE(Glider, nullptr);
    const auto* Sync = Glider->FindComponentByClass<UNolvaTransformSyncComponent>();
    ASSERT_NE(Sync, nullptr);
    ASSERT_TRUE(Sync->GetSyncGroup());
    auto* Movement = Glider->FindComponentByClass<UCharacterMovementComponent>();
    ASSERT_NE(Movement, nullptr);
    UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Glider);
    ASSERT_TRUE(RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }));
    const std::string Id = std::to_string(Replicator->GetNetworkId().NumericId);
    const auto Copy =
        B->WaitFor([&](const FInstanceLine& L) { return L.Name == "copy" && L.Get("id") == Id; }, Stepper());
    ASSERT_TRUE(Copy) << B->Problem();

    // Units and degrees: no more than the float the value travels in can lose.
    const double Exact = 0.01;
    const struct Case
    {
        const char* What;
        FVector To;
        FRotator Facing;
        EMovementMode Mode;
    } Cases[] = {
        {"a short move and a turn", {312.5, -87.25, 40.0}, {0.0, 30.0, 0.0}, MOVE_Walking},
        // Farther than TeleportDistance (1000) from where the copy stands.
        {"a move beyond the teleport distance", {2500.0, 1200.0, -64.0}, {0.0, -135.0, 0.0}, MOVE_Walking},
        {"a turn on the spot, flying", {2500.0, 1200.0, -64.0}, {10.0, -135.0, 5.0}, MOVE_Flying},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.What);
        Movement->SetMovementMode(C.Mode);
        ASSERT_TRUE(Glider->SetActorLocationAndRotation(C.To, C.Facing));
        // Stopped: frames of A change nothing.
        for (int I = 0; I < 3; ++I)
            Step();
        ASSERT_EQ(Glider->GetActorLocation(), C.To);
        ASSERT_TRUE(
            Command(*B,
                    {"near", Id, std::to_string(C.To.X), std::to_string(C.To.Y), std::to_string(C.To.Z),
                     std::to_string(Exact), std::to_string(C.Facing.Pitch), std::to_string(C.Facing.Yaw),
                     std::to_string(C.Facing.Roll), std::to_string(Exact)},
                    "ok"));
        const auto Near = B->WaitFor(
            [&](const FInstanceLine& L) { return L.Name == "near" && L.Get("id") == Id; }, Stepper(), 256);
        ASSERT_TRUE(Near) << B->Problem();
        EXPECT_LE(std::stod(Near->Get("distance").value_or("1e9")), Exact);
        EXPECT_LE(std::stod(Near->Get("turn").value_or("1e9")), Exact);
        EXPECT_EQ(Near->Get("mode"), std::to_string(static_cast<int>(C.Mode)));
        EXPECT_EQ(Glider->GetActorLocation(), C.To);
    }
}

} // namespace
