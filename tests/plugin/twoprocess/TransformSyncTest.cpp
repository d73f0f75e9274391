// A glider's transform between game instances: its transform sync component publishes the owner's location
// and rotation at the replicator's rate, and the other member's copy moves toward them. Once the owner stops
// nothing new is published, and after two send intervals of silence the copy is snapped onto the last
// received state: it stands where the owner stands, turned as the owner is turned, in the owner's movement
// mode. A member that joins later gets that state from the replica alone.
#include <string>

#include "GameFramework/Actor.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/NolvaTransformSyncComponent.h"
#include "client/ingame/sync/PropertyMap.h"
#include "devserver/wire/ReplicaWire.h"
#include "net/object/Number.h"
#include "plugin/content/MovementContent.h"
#include "plugin/twoprocess/TwoProcessWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::plugin::test::instance::FInstanceLine;

// Units and degrees: no more than the float a value travels in can lose. Each place and turn below is
// exact in a float.
constexpr double Exact = 0.01;

class TransformSyncTest : public FTwoProcessWorld
{
protected:
    // A's glider, its network id once its replica exists; null (failure recorded) if not.
    AActor* SpawnGlider(std::string& Id)
    {
        AActor* Glider = content::SpawnGlider(World(), Channel);
        const auto* Sync = Glider ? Glider->FindComponentByClass<UNolvaTransformSyncComponent>() : nullptr;
        EXPECT_TRUE(Sync != nullptr && Sync->GetSyncGroup());
        UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Glider);
        EXPECT_NE(Replicator, nullptr);
        if (Sync == nullptr || Replicator == nullptr)
            return nullptr;
        EXPECT_TRUE(RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }));
        Id = std::to_string(Replicator->GetNetworkId().NumericId);
        return Glider;
    }
    // Puts A's glider there, turned and in the mode; nothing moves it after.
    static void Place(AActor* Glider, const FVector& To, const FRotator& Facing, EMovementMode Mode)
    {
        Glider->FindComponentByClass<UCharacterMovementComponent>()->SetMovementMode(Mode);
        EXPECT_TRUE(Glider->SetActorLocationAndRotation(To, Facing));
    }
    // Waits until B's copy Id stands on the place and turn, and checks its movement mode then.
    void ExpectCopyOn(FTestInstance& B, const std::string& Id, const FVector& To, const FRotator& Facing,
                      EMovementMode Mode)
    {
        ASSERT_TRUE(Command(B,
                            {"near", Id, std::to_string(To.X), std::to_string(To.Y), std::to_string(To.Z),
                             std::to_string(Exact), std::to_string(Facing.Pitch), std::to_string(Facing.Yaw),
                             std::to_string(Facing.Roll), std::to_string(Exact)},
                            "ok"));
        const auto Near = B.WaitFor(
            [&](const FInstanceLine& L) { return L.Name == "near" && L.Get("id") == Id; }, Stepper(), 256);
        ASSERT_TRUE(Near) << B.Problem();
        EXPECT_LE(std::stod(Near->Get("distance").value_or("1e9")), Exact);
        EXPECT_LE(std::stod(Near->Get("turn").value_or("1e9")), Exact);
        EXPECT_EQ(Near->Get("mode"), std::to_string(static_cast<int>(Mode)));
    }
    // The number the server's replica Id holds under the key, if any.
    std::optional<double> StoredNumber(int32 RoomId, const std::string& Id, const std::string& Key) const
    {
        for (const auto& Replica : Server->GetReplicas().ListReplicas(RoomId))
        {
            if (std::to_string(Replica.id) != Id)
                continue;
            const auto Found = Replica.properties.find(nolva::client::ingame::sync::GetPropertyId(Key));
            std::shared_ptr<nolva::net::object::Object> Value;
            if (Found == Replica.properties.end() ||
                !nolva::devserver::replica_wire::DecodeWhole(Found->second, Value))
                return std::nullopt;
            const auto* Number = dynamic_cast<const nolva::net::object::Number*>(Value.get());
            if (Number == nullptr)
                return std::nullopt;
            return Number->ToDouble();
        }
        return std::nullopt;
    }
};

TEST_F(TransformSyncTest, TheCopyStandsOnTheStoppedOwnersTransform)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    std::string Id;
    AActor* Glider = SpawnGlider(Id);
    ASSERT_NE(Glider, nullptr);
    const auto Copy =
        B->WaitFor([&](const FInstanceLine& L) { return L.Name == "copy" && L.Get("id") == Id; }, Stepper());
    ASSERT_TRUE(Copy) << B->Problem();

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
        Place(Glider, C.To, C.Facing, C.Mode);
        for (int I = 0; I < 3; ++I)
            Step();
        ASSERT_EQ(Glider->GetActorLocation(), C.To);
        ExpectCopyOn(*B, Id, C.To, C.Facing, C.Mode);
        EXPECT_EQ(Glider->GetActorLocation(), C.To);
    }
}

// The glider stopped before B joined and the server's replica holds its state, so A publishes nothing more:
// B's copy takes its place, turn and mode from the replica's values alone.
TEST_F(TransformSyncTest, ALateJoinersCopyStandsOnTheOwnersTransform)
{
    ASSERT_NE(Initialize(), nullptr);
    const int32 RoomId = OpenRoomInA();
    ASSERT_NE(RoomId, 0);
    std::string Id;
    AActor* Glider = SpawnGlider(Id);
    ASSERT_NE(Glider, nullptr);
    const FVector To(-640.0, 96.5, 12.0);
    const FRotator Facing(0.0, 75.0, 0.0);
    Place(Glider, To, Facing, MOVE_Flying);
    const std::string Prefix = Glider->FindComponentByClass<UNolvaTransformSyncComponent>()->GetKeyPrefix();
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return StoredNumber(RoomId, Id, Prefix + ".Translation.X") == To.X &&
                   StoredNumber(RoomId, Id, Prefix + ".Translation.Y") == To.Y &&
                   StoredNumber(RoomId, Id, Prefix + ".Translation.Z") == To.Z &&
                   StoredNumber(RoomId, Id, Prefix + ".Rotation.Yaw") == Facing.Yaw &&
                   StoredNumber(RoomId, Id, Prefix + ".MovementMode") == MOVE_Flying;
        }));

    FTestInstance* B = nullptr;
    ASSERT_NE(JoinB(RoomId, B), 0);
    const auto Copy =
        B->WaitFor([&](const FInstanceLine& L) { return L.Name == "copy" && L.Get("id") == Id; }, Stepper());
    ASSERT_TRUE(Copy) << B->Problem();
    ExpectCopyOn(*B, Id, To, Facing, MOVE_Flying);
    EXPECT_EQ(Glider->GetActorLocation(), To);
}

} // namespace
