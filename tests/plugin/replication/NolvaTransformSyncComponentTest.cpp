// The transform sync component in one process: the owner's group writes its keys, a remote copy's group
// takes a map made here, and the copy's tick is driven with chosen frame times under an injected UTC clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "Components/PrimitiveComponent.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/NolvaTransformSyncComponent.h"
#include "ReplicatorTestContent.h"
#include "SyncComponentTestContent.h"
#include "client/ingame/sync/PropertyMap.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "nolva/platform/engine/DateTimeClock.h"
#include "plugin/support/PluginTestWorld.h"

namespace nolva::plugin::test
{
namespace
{

using nolva::client::ingame::sync::PropertyMap;
namespace sync = nolva::client::ingame::sync;

// FDateTime counts in steps of 100 nanoseconds, so one second is ten million ticks.
constexpr int64 TicksPerSecond = 10'000'000;

// Two kinds of time are kept apart here. The clock behind the silence check moves only through
// AdvanceSeconds, while the frame time is whatever a test passes to Tick. A tick of 0.125 s
// therefore leaves the clock where it was, and a test can reach a silence limit without moving the
// copy.
class TransformSyncTest : public FPluginTestWorld
{
protected:
    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        // The lambda captures the fixture and reads NowTicks at each call, so a change to the
        // field shows at once.
        nolva::platform::engine::SetDateTimeClock([this] { return FDateTime(NowTicks); });
    }
    void TearDown() override
    {
        // Drops the lambda before the fixture it points to is destroyed; the clock is global and
        // would otherwise outlive it.
        nolva::platform::engine::SetDateTimeClock({});
        FPluginTestWorld::TearDown();
    }

    static UNolvaTransformSyncComponent* SyncOf(AActor* Actor)
    {
        return Actor->FindComponentByClass<UNolvaTransformSyncComponent>();
    }
    // A remote copy of the class, its sync configured by Configure before BeginPlay.
    UNolvaTransformSyncComponent*
    Copy(UClass* Class, const std::function<void(UNolvaTransformSyncComponent*)>& Configure = {})
    {
        AActor* Actor = SpawnSyncActor(World(), Class, true,
                                       [&](AActor* Made)
                                       {
                                           // The default Configure is an empty std::function, and
                                           // calling one of those throws.
                                           if (Configure)
                                               Configure(SyncOf(Made));
                                       });
        return Actor != nullptr ? SyncOf(Actor) : nullptr;
    }
    static void Put(PropertyMap& Map, const std::string& Key, float Value)
    {
        sync::SetPropertyByName(Map, Key, std::make_shared<nolva::net::object::FloatNumber>(Value));
    }
    static void PutVector(PropertyMap& Map, const std::string& Key, const FVector& Value)
    {
        Put(Map, Key + "X", static_cast<float>(Value.X));
        Put(Map, Key + "Y", static_cast<float>(Value.Y));
        Put(Map, Key + "Z", static_cast<float>(Value.Z));
    }
    // Holds the three location keys and nothing else, so an Apply of it also exercises how the
    // component treats missing rotation, velocity and mode keys.
    static PropertyMap At(const FVector& Location)
    {
        PropertyMap Map;
        PutVector(Map, "TransformSync.Translation.", Location);
        return Map;
    }
    static void Tick(UNolvaTransformSyncComponent* Sync, float DeltaTime)
    {
        Sync->TickComponent(DeltaTime, LEVELTICK_All, nullptr);
    }
    static FVector LocationOf(UNolvaTransformSyncComponent* Sync)
    {
        return Sync->GetOwner()->GetActorLocation();
    }
    void AdvanceSeconds(double Seconds)
    {
        // Rounds instead of truncating, since 0.3999999 * 10,000,000 may land just below 3,999,999
        // in binary and a lost tick would shift the silence boundary.
        NowTicks += static_cast<int64>(std::llround(Seconds * TicksPerSecond));
    }

    int64 NowTicks = FDateTime(2026, 1, 1).GetTicks();
};

// NaN stands for both a missing key and a value of another type. It equals nothing and is near
// nothing, so a comparison with the result fails without a separate presence check.
float FloatAt(const PropertyMap& Map, const std::string& Key)
{
    std::shared_ptr<nolva::net::object::Object> Value;
    if (!sync::FindPropertyByName(Map, Key, Value))
        return std::numeric_limits<float>::quiet_NaN();
    const auto* Number = dynamic_cast<const nolva::net::object::FloatNumber*>(Value.get());
    return Number != nullptr ? Number->ToFloat() : std::numeric_limits<float>::quiet_NaN();
}

TEST_F(TransformSyncTest, TheOwnerPublishesEachComponentUnderItsNamedKeyAndIgnoresUpdates)
{
    AActor* Owner =
        SpawnSyncActor(World(), GliderClass(), false, [](AActor* Made) { SyncOf(Made)->SyncScale = false; });
    ASSERT_NE(Owner, nullptr);
    Owner->SetActorLocation(FVector(1, 2, 3));
    Owner->SetActorRotation(FRotator(10, 20, 30));
    Cast<UPrimitiveComponent>(Owner->GetRootComponent())
        ->SetPhysicsAngularVelocityInRadians(FVector(0, 0, 1));
    UNolvaTransformSyncComponent* Sync = SyncOf(Owner);
    ASSERT_TRUE(Sync->GetSyncGroup());
    // A single group carries all the component's keys, as the map size below confirms.
    EXPECT_EQ(ReplicatorOf(Owner)->GetPendingSyncGroupCount(), 1);

    PropertyMap Map;
    Sync->GetSyncGroup()->Sync(Map);
    EXPECT_FLOAT_EQ(FloatAt(Map, "TransformSync.Translation.X"), 1.0f);
    EXPECT_FLOAT_EQ(FloatAt(Map, "TransformSync.Translation.Z"), 3.0f);
    EXPECT_NEAR(FloatAt(Map, "TransformSync.Rotation.Pitch"), 10.0f, 1e-3);
    EXPECT_NEAR(FloatAt(Map, "TransformSync.Rotation.Yaw"), 20.0f, 1e-3);
    EXPECT_NEAR(FloatAt(Map, "TransformSync.Rotation.Roll"), 30.0f, 1e-3);
    // The engine call above takes radians, but the key carries degrees: 1 rad is 180 / pi, and
    // this is that number as a float.
    EXPECT_FLOAT_EQ(FloatAt(Map, "TransformSync.AngularVelocity.Z"), 57.2957763671875f);
    EXPECT_FLOAT_EQ(FloatAt(Map, "TransformSync.Velocity.X"), 0.0f);
    std::shared_ptr<nolva::net::object::Object> Absent;
    // Scale was switched off before BeginPlay. The movement mode is published by the Runner
    // further down, but not by a Glider.
    EXPECT_FALSE(sync::FindPropertyByName(Map, "TransformSync.Scale.X", Absent));
    EXPECT_FALSE(sync::FindPropertyByName(Map, "TransformSync.MovementMode", Absent));
    // 3 location, 3 velocity, 3 rotation, 3 angular velocity.
    EXPECT_EQ(Map.size(), 12u);

    // The owner is the source of these values, so an incoming map must change neither the actor
    // nor the stored target, which stays at its initial zero.
    Sync->GetSyncGroup()->Apply(At(FVector(500, 0, 0)));
    EXPECT_EQ(Owner->GetActorLocation(), FVector(1, 2, 3));
    EXPECT_EQ(Sync->GetTargetLocation(), FVector::ZeroVector);
}

TEST_F(TransformSyncTest, TheOwnersMapPlacesACopyAtOnceOnItsFirstUpdate)
{
    AActor* Owner = SpawnSyncActor(World(), GliderClass(), false);
    Owner->SetActorLocation(FVector(5000, -40, 7));
    Owner->SetActorRotation(FRotator(0, 90, 0));
    UNolvaTransformSyncComponent* Sync = Copy(GliderClass());
    ASSERT_NE(Sync, nullptr);
    // Input stays enabled on a copy until its first update arrives; the same check after Apply
    // expects it to be off.
    EXPECT_TRUE(Sync->GetOwner()->IsInputEnabled());

    PropertyMap Map;
    SyncOf(Owner)->GetSyncGroup()->Sync(Map);
    Sync->GetSyncGroup()->Apply(Map);

    EXPECT_EQ(LocationOf(Sync), FVector(5000, -40, 7));
    EXPECT_NEAR(Sync->GetOwner()->GetActorRotation().Yaw, 90.0, 1e-3);
    EXPECT_EQ(Sync->GetSyncedVelocity(), FVector::ZeroVector);
    EXPECT_FALSE(Sync->GetOwner()->IsInputEnabled());
}

TEST_F(TransformSyncTest, ADerivedVelocityBlendsTheMotionWithTheCatchUpTerm)
{
    UNolvaTransformSyncComponent* Sync = Copy(GliderClass(), [](auto* Made) { Made->SyncVelocity = false; });
    ASSERT_NE(Sync, nullptr);
    // The expected velocities below are worked out for 5 updates a second, so another default rate
    // has to stop the test here.
    ASSERT_EQ(ReplicatorOf(Sync->GetOwner())->GetTicksPerSecond(), 5);
    Sync->GetSyncGroup()->Apply(At(FVector(0, 0, 0)));
    // Moves the copy off its old target so that the two terms differ. Left at 0, the catch-up
    // would be 20 * 5 = 100, the same as the derived velocity, and the blend could not be seen.
    Sync->GetOwner()->SetActorLocation(FVector(10, 0, 0));

    // Derived 20 * 5 = 100, catch-up (20 - 10) * 5 = 50, blended half and half.
    Sync->GetSyncGroup()->Apply(At(FVector(20, 0, 0)));
    EXPECT_DOUBLE_EQ(Sync->GetSyncedVelocity().X, 75.0);
    EXPECT_DOUBLE_EQ(Sync->GetSyncedVelocity().Y, 0.0);
    EXPECT_DOUBLE_EQ(Sync->GetOwner()->GetRootComponent()->ComponentVelocity.X, 75.0);

    // 0.125 is exact in binary, which permits exact comparisons: 10 + 75 * 0.125 = 19.375.
    Tick(Sync, 0.125f);
    EXPECT_DOUBLE_EQ(LocationOf(Sync).X, 10.0 + 75.0 * 0.125);

    // An update without the component's keys still moves previous to target: only the catch-up remains.
    Sync->GetSyncGroup()->Apply(PropertyMap());
    // The derived part is (20 - 20) * 5 = 0, and the catch-up is (20 - 19.375) * 5 = 3.125, halved
    // to 1.5625.
    EXPECT_DOUBLE_EQ(Sync->GetSyncedVelocity().X, (20.0 - LocationOf(Sync).X) * 5.0 * 0.5);
}

TEST_F(TransformSyncTest, ACopySilentForTwoIntervalsSnapsOnEveryTickUntilAnUpdate)
{
    UNolvaTransformSyncComponent* Sync =
        Copy(GliderClass(), [](auto* Made) { Made->InterpolationFactor = 1.0f; });
    ASSERT_NE(Sync, nullptr);
    Sync->GetSyncGroup()->Apply(At(FVector(0, 0, 0)));
    PropertyMap Moving = At(FVector(0, 0, 0));
    PutVector(Moving, "TransformSync.Velocity.", FVector(100, 0, 0));
    // The first update is spent on placing the copy, so the velocity comes with a second one.
    Sync->GetSyncGroup()->Apply(Moving);
    ASSERT_DOUBLE_EQ(Sync->GetSyncedVelocity().X, 100.0);

    // This is 3,999,999 ticks, one short of the 4,000,000 that make two intervals at 5 updates a
    // second. The copy still moves by 100 * 0.125 = 12.5.
    AdvanceSeconds(0.3999999);
    Tick(Sync, 0.125f);
    EXPECT_DOUBLE_EQ(LocationOf(Sync).X, 12.5);

    // 2 / 5 seconds after the update.
    AdvanceSeconds(0.0000001);
    Tick(Sync, 0.125f);
    // The limit itself counts as silence. The copy returns to its target at 0 instead of going on
    // to 25, and its velocity is cleared.
    EXPECT_EQ(LocationOf(Sync), FVector::ZeroVector);
    EXPECT_EQ(Sync->GetSyncedVelocity(), FVector::ZeroVector);

    // With the velocity already zero, a snap done only once would leave the copy at 30. Pushing it
    // away shows that the snap is repeated while the silence lasts.
    Sync->GetOwner()->SetActorLocation(FVector(30, 0, 0));
    AdvanceSeconds(1.0);
    Tick(Sync, 0.125f);
    EXPECT_EQ(LocationOf(Sync), FVector::ZeroVector);

    // The update restarts the silence count without any move of the clock, so the next tick moves
    // the copy again.
    Sync->GetSyncGroup()->Apply(Moving);
    Tick(Sync, 0.125f);
    EXPECT_DOUBLE_EQ(LocationOf(Sync).X, 12.5);
}

TEST_F(TransformSyncTest, ACopyAtTeleportDistanceFromItsTargetSnaps)
{
    struct Case
    {
        // The second case travels 792 * 0.125 = 99 units, one short of the limit, so the pair pins
        // the comparison as "at or beyond".
        float Speed;
        bool bSnaps;
    };
    // Direct placement, so the received velocity is used as it came; 0.125 s at 800 is exactly 100 units.
    for (const Case& Each : {Case{800.0f, true}, Case{792.0f, false}})
    {
        SCOPED_TRACE(Each.Speed);
        UNolvaTransformSyncComponent* Sync = Copy(GliderClass(),
                                                  [](auto* Made)
                                                  {
                                                      Made->UseInterpolation = false;
                                                      Made->TeleportDistance = 100.0f;
                                                  });
        ASSERT_NE(Sync, nullptr);
        PropertyMap Map = At(FVector(0, 0, 0));
        PutVector(Map, "TransformSync.Velocity.", FVector(Each.Speed, 0, 0));
        Sync->GetSyncGroup()->Apply(Map);
        Sync->GetSyncGroup()->Apply(Map);
        // The distance has to be measured after the move. Before it the copy stands on its target
        // at 0, and neither speed would snap.
        Tick(Sync, 0.125f);
        EXPECT_DOUBLE_EQ(LocationOf(Sync).X, Each.bSnaps ? 0.0 : Each.Speed * 0.125);
        EXPECT_EQ(Sync->GetSyncedVelocity().IsZero(), Each.bSnaps);
    }
}

TEST_F(TransformSyncTest, AFrameOfNoTimeMovesNothingEvenAfterSilence)
{
    UNolvaTransformSyncComponent* Sync = Copy(GliderClass());
    ASSERT_NE(Sync, nullptr);
    Sync->GetSyncGroup()->Apply(At(FVector(0, 0, 0)));
    // Stands off the target while the silence is long past its limit, so a snap in a frame of zero
    // or negative time would show as a jump to 0.
    Sync->GetOwner()->SetActorLocation(FVector(40, 0, 0));
    AdvanceSeconds(5.0);
    for (const float DeltaTime : {0.0f, -0.5f})
    {
        SCOPED_TRACE(DeltaTime);
        Tick(Sync, DeltaTime);
        EXPECT_EQ(LocationOf(Sync), FVector(40, 0, 0));
    }
    // The first frame with real time does snap, which proves that the silence was pending and only
    // the frame time held it back.
    Tick(Sync, 0.125f);
    EXPECT_EQ(LocationOf(Sync), FVector::ZeroVector);
}

TEST_F(TransformSyncTest, OnlyFiniteNumbersPresentInTheMapChangeTheTarget)
{
    UNolvaTransformSyncComponent* Sync = Copy(GliderClass());
    ASSERT_NE(Sync, nullptr);
    Sync->GetSyncGroup()->Apply(At(FVector(1, 2, 3)));

    // Keys are taken one by one: X and Y keep their earlier values when only Z arrives.
    PropertyMap OnlyZ;
    Put(OnlyZ, "TransformSync.Translation.Z", 9.0f);
    Sync->GetSyncGroup()->Apply(OnlyZ);
    EXPECT_EQ(Sync->GetTargetLocation(), FVector(1, 2, 9));

    // Covers each way a value can be unusable: NaN, either infinity, and a string, which is not
    // parsed even though it reads as a number. One bad key must not disturb the others.
    PropertyMap Bad;
    Put(Bad, "TransformSync.Translation.X", std::numeric_limits<float>::quiet_NaN());
    Put(Bad, "TransformSync.Translation.Y", std::numeric_limits<float>::infinity());
    sync::SetPropertyByName(Bad, "TransformSync.Translation.Z",
                            std::make_shared<nolva::net::object::StringObject>("7"));
    Put(Bad, "TransformSync.Rotation.Yaw", -std::numeric_limits<float>::infinity());
    Put(Bad, "TransformSync.Velocity.X", std::numeric_limits<float>::quiet_NaN());
    Sync->GetSyncGroup()->Apply(Bad);
    EXPECT_EQ(Sync->GetTargetLocation(), FVector(1, 2, 9));
    EXPECT_EQ(Sync->GetTargetRotation(), FRotator::ZeroRotator);
    // A NaN velocity would enter the location on the next tick, and no later addition could remove
    // it.
    EXPECT_FALSE(std::isnan(Sync->GetSyncedVelocity().X));
    Tick(Sync, 0.125f);
    EXPECT_FALSE(std::isnan(LocationOf(Sync).X));
}

TEST_F(TransformSyncTest, ACopyWithoutARootTakesUpdatesAndTicks)
{
    UNolvaTransformSyncComponent* Sync = Copy(GhostClass(), [](auto* Made) { Made->SyncVelocity = false; });
    ASSERT_NE(Sync, nullptr);
    ASSERT_EQ(Sync->GetOwner()->GetRootComponent(), nullptr);
    Sync->GetSyncGroup()->Apply(At(FVector(0, 0, 0)));
    Sync->GetSyncGroup()->Apply(At(FVector(20, 0, 0)));
    // An actor without a root reports its location as zero, so the derived term and the catch-up
    // are both 20 * 5 = 100, and any blend of them is 100 too.
    EXPECT_DOUBLE_EQ(Sync->GetSyncedVelocity().X, 100.0);
    Tick(Sync, 0.125f);
    // Passes the silence limit so that the snap path also runs with no root to move; clearing the
    // velocity must not depend on one.
    AdvanceSeconds(1.0);
    Tick(Sync, 0.125f);
    EXPECT_EQ(Sync->GetSyncedVelocity(), FVector::ZeroVector);
}

// The kit may hold the group after the actor is gone.
TEST_F(TransformSyncTest, AGroupThatOutlivesItsComponentDoesNothing)
{
    UNolvaTransformSyncComponent* Sync = Copy(GliderClass());
    ASSERT_NE(Sync, nullptr);
    const std::shared_ptr<FNolvaCallbackSyncGroup> Group = Sync->GetSyncGroup();
    const TWeakObjectPtr<UNolvaTransformSyncComponent> Weak(Sync);
    Sync->GetOwner()->Destroy();
    // Destroy alone does not free the component. It takes a collection, and the weak pointer
    // confirms it, or the calls below would test a live component.
    Game->CollectGarbage();
    ASSERT_FALSE(Weak.IsValid());

    PropertyMap Map;
    Group->Sync(Map);
    EXPECT_TRUE(Map.empty());
    // Apply still reports success when there is no component left to take the values.
    EXPECT_TRUE(Group->Apply(At(FVector(1, 2, 3))));
}

TEST_F(TransformSyncTest, ACharacterCopyPlacedDirectlyStandsAtTheTargetBeforeAndTakesTheMovementMode)
{
    AActor* Owner = SpawnSyncActor(World(), RunnerClass(), false);
    ASSERT_NE(Owner, nullptr);
    PropertyMap Published;
    SyncOf(Owner)->GetSyncGroup()->Sync(Published);
    std::shared_ptr<nolva::net::object::Object> Mode;
    ASSERT_TRUE(sync::FindPropertyByName(Published, "TransformSync.MovementMode", Mode));
    ASSERT_NE(dynamic_cast<nolva::net::object::Int32Number*>(Mode.get()), nullptr);
    EXPECT_EQ(static_cast<nolva::net::object::Int32Number&>(*Mode).m_value, static_cast<int>(MOVE_Walking));

    UNolvaTransformSyncComponent* Sync = Copy(RunnerClass(),
                                              [](auto* Made)
                                              {
                                                  // Both switches matter: nothing is interpolated, and
                                                  // no velocity is received.
                                                  Made->UseInterpolation = false;
                                                  Made->SyncVelocity = false;
                                              });
    ASSERT_NE(Sync, nullptr);
    UCharacterMovementComponent* Movement = Cast<ACharacter>(Sync->GetOwner())->GetCharacterMovement();
    PropertyMap First = At(FVector(100, 0, 0));
    sync::SetPropertyByName(First, "TransformSync.MovementMode",
                            std::make_shared<nolva::net::object::Int32Number>(0x100 | MOVE_Falling));
    Sync->GetSyncGroup()->Apply(First);
    EXPECT_EQ(LocationOf(Sync), FVector(100, 0, 0));
    EXPECT_EQ(Movement->MovementMode, MOVE_Falling);

    for (const double X : {200.0, 300.0})
    {
        SCOPED_TRACE(X);
        Sync->GetSyncGroup()->Apply(At(FVector(X, 0, 0)));
        // Direct placement runs one update behind: the target 200 puts the copy at 100, and 300
        // puts it at 200. These maps carry no mode key, so the mode from the first update has to
        // survive.
        EXPECT_EQ(LocationOf(Sync), FVector(X - 100.0, 0, 0));
        EXPECT_EQ(Movement->MovementMode, MOVE_Falling);
    }
}

} // namespace
} // namespace nolva::plugin::test
