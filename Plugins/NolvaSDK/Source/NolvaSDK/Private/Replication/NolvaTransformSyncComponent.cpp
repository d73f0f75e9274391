/*
 * Mirrors an actor's motion over the network through a map of named numbers. BeginPlay looks up
 * the replicator and hands it a sync group whose two callbacks lead to CollectTransform, which
 * fills the map, and ApplyTransform, which reads one on the remote side. ApplyTransform turns each
 * update into targets and velocities; TickComponent plays those out frame by frame through
 * MoveByVelocity and RotateBy, or jumps with SnapToTarget. The halves agree on keys through
 * KeyPrefix, and the remote half shares Velocity, AngularVelocity, the targets and
 * LastUpdateTicks. BeginPlay must run first, because the cached pointers and the group come from
 * it.
 */
#include "Replication/NolvaTransformSyncComponent.h"

#include "Components/PrimitiveComponent.h"
#include "GameFramework/Actor.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "Misc/DateTime.h"
#include "NolvaUtf8.h"
#include "Replication/NolvaActorUtilities.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "net/object/NumberImpl.h"

#include <cmath>

using nolva::client::ingame::sync::PropertyMap;

namespace
{

// 180 / pi to about seven digits: a spin of pi / 2 radians per second is sent as about 90 degrees
// per second.
constexpr double DegreesPerRadian = 57.2957763671875;

// The float under the key, when it is a finite number.
bool ReadFloat(const PropertyMap& Map, const std::string& Key, double& Value)
{
    std::shared_ptr<nolva::net::object::Object> Found;
    if (!nolva::client::ingame::sync::FindPropertyByName(Map, Key, Found))
        return false;
    // Any numeric kind is accepted, so an integer under the key reads as well as a float. A null
    // object fails the cast and counts as absent.
    const auto* Number = dynamic_cast<const nolva::net::object::Number*>(Found.get());
    if (Number == nullptr)
        return false;
    const float Read = Number->ToFloat();
    // NaN or infinity would spread into the actor's transform through the arithmetic in
    // ApplyTransform. On refusal Value stays untouched, and ReadVector and ReadRotator rely on
    // that.
    if (!std::isfinite(Read))
        return false;
    Value = Read;
    return true;
}

// Narrows to float on the way out, so large coordinates get coarser: 16777217 is sent as 16777216.
void WriteFloat(PropertyMap& Map, const std::string& Key, double Value)
{
    nolva::client::ingame::sync::SetPropertyByName(
        Map, Key, std::make_shared<nolva::net::object::FloatNumber>(static_cast<float>(Value)));
}

// The world-frame turn from B to A as (roll, pitch, yaw) in degrees, each within [-180, 180].
FVector TurnBetween(const FRotator& A, const FRotator& B)
{
    // Going through quaternions takes the short way round: from yaw 350 to yaw 10 the turn is 20,
    // not -340.
    const FVector Turn = (A.Quaternion() * B.Quaternion().Inverse()).Euler();
    return {FMath::Clamp(Turn.X, -180.0, 180.0), FMath::Clamp(Turn.Y, -180.0, 180.0),
            FMath::Clamp(Turn.Z, -180.0, 180.0)};
}

} // namespace

FNolvaCallbackSyncGroup::FNolvaCallbackSyncGroup(FMapCallback InCollect, FConstMapCallback InApply,
                                                 nolva::net::util::Clock Clock)
    : ScheduledSyncGroup(std::move(Clock)), Collect(std::move(InCollect)), ApplyMap(std::move(InApply))
{
}

// The base group runs first and the callback then gets the same map. An empty callback is skipped.
void FNolvaCallbackSyncGroup::Sync(PropertyMap& Map)
{
    ScheduledSyncGroup::Sync(Map);
    if (Collect)
        Collect(Map);
}

// Returns true whatever the callback found in the map, so the result says nothing about missing
// keys.
bool FNolvaCallbackSyncGroup::Apply(const PropertyMap& Map)
{
    SyncGroup::Apply(Map);
    if (ApplyMap)
        ApplyMap(Map);
    return true;
}

UNolvaTransformSyncComponent::UNolvaTransformSyncComponent()
{
    PrimaryComponentTick.bCanEverTick = true;
    KeyPrefix = ToUtf8(GetName());
}

void UNolvaTransformSyncComponent::BeginPlay()
{
    UActorComponent::BeginPlay();
    AActor* Owner = GetOwner();
    if (Owner == nullptr)
        return;
    // An empty prefix would give keys such as ".Translation.X", which a second component on the
    // same replicator would share.
    if (KeyPrefix.empty())
        KeyPrefix = ToUtf8(GetName());
    Replicator = Owner->FindComponentByClass<UNolvaReplicatorComponent>();
    // Null when the root is not a primitive. The rotation steps in RotateBy and SnapToTarget are
    // then skipped, and CollectTransform sends a zero spin.
    RootPrimitive = Cast<UPrimitiveComponent>(Owner->GetRootComponent());
    CharacterMovement = Owner->FindComponentByClass<UCharacterMovementComponent>();
    UNolvaReplicatorComponent* Found = Replicator.Get();
    // Without a replicator no group is created. TickComponent still may run, but IsRemoteSide is
    // false then, which keeps it from using the null SyncGroup.
    if (Found == nullptr)
        return;
    const UCharacterMovementComponent* Movement = CharacterMovement.Get();
    MovementMode = Movement != nullptr ? static_cast<uint8>(Movement->MovementMode) : 0;
    // Starts the clock that TickComponent uses to tell how old the last update is.
    LastUpdateTicks = FDateTime::UtcNow().GetTicks();
    // The replicator shares ownership of the group, so the callbacks can outlive this component.
    // The weak pointer turns them into no-ops once it is gone.
    const TWeakObjectPtr<UNolvaTransformSyncComponent> Self(this);
    SyncGroup = std::make_shared<FNolvaCallbackSyncGroup>(
        [Self](PropertyMap& Map)
        {
            if (UNolvaTransformSyncComponent* Component = Self.Get())
                Component->CollectTransform(Map);
        },
        [Self](const PropertyMap& Map)
        {
            if (UNolvaTransformSyncComponent* Component = Self.Get())
                Component->ApplyTransform(Map);
        });
    SyncGroup->SetTicksPerSecond(Found->TicksPerSecond);
    Found->AddSyncGroup(SyncGroup);
}

// Also the null guard for the remote path: after it returns true, ApplyTransform, TickComponent
// and their helpers use the owner and the replicator without further checks.
bool UNolvaTransformSyncComponent::IsRemoteSide() const
{
    const UNolvaReplicatorComponent* Found = Replicator.Get();
    return Found != nullptr && !Found->GetIsOwner() && GetOwner() != nullptr;
}

// Gives 0 when the replicator is gone, which ApplyTransform treats as having no rate.
double UNolvaTransformSyncComponent::TicksPerSecondOf() const
{
    const UNolvaReplicatorComponent* Found = Replicator.Get();
    return Found != nullptr ? static_cast<double>(Found->GetTicksPerSecond()) : 0.0;
}

void UNolvaTransformSyncComponent::WriteVector(PropertyMap& Map, const std::string& Key,
                                               const FVector& Value) const
{
    WriteFloat(Map, Key + "X", Value.X);
    WriteFloat(Map, Key + "Y", Value.Y);
    WriteFloat(Map, Key + "Z", Value.Z);
}

void UNolvaTransformSyncComponent::WriteRotator(PropertyMap& Map, const std::string& Key,
                                                const FRotator& Value) const
{
    WriteFloat(Map, Key + "Roll", Value.Roll);
    WriteFloat(Map, Key + "Pitch", Value.Pitch);
    WriteFloat(Map, Key + "Yaw", Value.Yaw);
}

// Each axis is read on its own, and one that is missing or not finite keeps the caller's value.
// With (1, 2, 3) passed in and only X = 5 in the map, the result is (5, 2, 3). Callers therefore
// pass in the last known value.
void UNolvaTransformSyncComponent::ReadVector(const PropertyMap& Map, const std::string& Key, FVector& Value)
{
    ReadFloat(Map, Key + "X", Value.X);
    ReadFloat(Map, Key + "Y", Value.Y);
    ReadFloat(Map, Key + "Z", Value.Z);
}

void UNolvaTransformSyncComponent::ReadRotator(const PropertyMap& Map, const std::string& Key,
                                               FRotator& Value)
{
    ReadFloat(Map, Key + "Roll", Value.Roll);
    ReadFloat(Map, Key + "Pitch", Value.Pitch);
    ReadFloat(Map, Key + "Yaw", Value.Yaw);
}

void UNolvaTransformSyncComponent::CollectTransform(PropertyMap& Map)
{
    const AActor* Owner = GetOwner();
    if (Owner == nullptr)
        return;
    if (SyncPosition)
        WriteVector(Map, KeyPrefix + ".Translation.", Owner->GetActorLocation());
    if (SyncVelocity)
        WriteVector(Map, KeyPrefix + ".Velocity.", Owner->GetVelocity());
    if (SyncScale)
        WriteVector(Map, KeyPrefix + ".Scale.", Owner->GetActorScale3D());
    if (SyncRotation)
        WriteRotator(Map, KeyPrefix + ".Rotation.", Owner->GetActorRotation());
    // Sent in degrees per second, the unit that ApplyTransform hands to the root and TickComponent
    // turns by.
    if (SyncAngularVelocity)
    {
        const UPrimitiveComponent* Root = RootPrimitive.Get();
        WriteVector(Map, KeyPrefix + ".AngularVelocity.",
                    Root != nullptr ? Root->GetPhysicsAngularVelocityInRadians() * DegreesPerRadian
                                    : FVector::ZeroVector);
    }
    // The mode goes out whenever there is a character movement component; no Sync flag controls
    // it.
    if (const UCharacterMovementComponent* Movement = CharacterMovement.Get())
    {
        MovementMode = static_cast<uint8>(Movement->MovementMode);
        nolva::client::ingame::sync::SetPropertyByName(
            Map, KeyPrefix + ".MovementMode",
            std::make_shared<nolva::net::object::Int32Number>(static_cast<int>(MovementMode)));
    }
}

// Handles one received update: shifts the old target to Previous, reads the new values, works out
// velocities for the coming interval and pushes them to the components. The order matters, since
// the velocities are taken from the difference between the new and the previous target.
void UNolvaTransformSyncComponent::ApplyTransform(const PropertyMap& Map)
{
    if (!IsRemoteSide())
        return;
    AActor* Owner = GetOwner();
    const double Tps = TicksPerSecondOf();
    // Without a positive rate there is no interval to derive motion over.
    const bool bHasRate = Tps > 0.0;

    // Must come before anything is read: afterwards Target minus Previous is the motion over one
    // update interval.
    PreviousLocation = TargetLocation;
    PreviousRotation = TargetRotation;

    if (SyncPosition)
    {
        FVector Location = TargetLocation;
        ReadVector(Map, KeyPrefix + ".Translation.", Location);
        TargetLocation = Location;
        // Without interpolation a character is put at the previous target, one update behind, and
        // any other actor at the new one. With targets 100 and then 130, the character goes to 100
        // and the other actor to 130.
        if (!UseInterpolation)
            Owner->SetActorLocation(CharacterMovement.IsValid() ? PreviousLocation : TargetLocation);
    }

    bool bVelocityKnown = true;
    // Uses the sent velocity if there is one, otherwise distance per interval times rate: 30 units
    // at 10 updates per second is 300 units per second. With neither, Velocity keeps its last
    // value.
    if (SyncVelocity)
        ReadVector(Map, KeyPrefix + ".Velocity.", Velocity);
    else if (UseInterpolation && bHasRate)
        Velocity = (TargetLocation - PreviousLocation) * Tps;
    else
        bVelocityKnown = false;
    if (bVelocityKnown && UseInterpolation && bHasRate)
    {
        // CatchUp is the speed that would reach the target in exactly one interval, and
        // InterpolationFactor blends from it (0) to the plain velocity (1). With the actor at 110,
        // target 130 and rate 10, CatchUp is 200; a plain velocity of 300 and a factor of 0.5 give
        // 250. This pulls out drift gathered between updates.
        const FVector CatchUp = (TargetLocation - Owner->GetActorLocation()) * Tps;
        Velocity = CatchUp + (Velocity - CatchUp) * static_cast<double>(InterpolationFactor);
    }
    ApplyVelocity();

    if (SyncRotation)
    {
        FRotator Rotation = TargetRotation;
        ReadRotator(Map, KeyPrefix + ".Rotation.", Rotation);
        // With interpolation only the target moves here, and the visible turn is left to RotateBy
        // in TickComponent. Otherwise the actor turns at once.
        if (UseInterpolation)
            TargetRotation = Rotation;
        else
            Owner->SetActorRotation(Rotation);
    }

    bool bTurnKnown = true;
    if (SyncAngularVelocity)
        ReadVector(Map, KeyPrefix + ".AngularVelocity.", AngularVelocity);
    else if (UseInterpolation && bHasRate)
        AngularVelocity = TurnBetween(TargetRotation, PreviousRotation) * Tps;
    else
        bTurnKnown = false;
    if (bTurnKnown && UseInterpolation && bHasRate)
    {
        // Same blend as for the velocity, in degrees. Yaw going from 30 to 40 at rate 10 is 100
        // degrees per second; an actor at 36 needs 40 to catch up, so a factor of 0.25 gives 40 +
        // 60 * 0.25 = 55.
        const FVector CatchUp = TurnBetween(TargetRotation, Owner->GetActorRotation()) * Tps;
        AngularVelocity = CatchUp + (AngularVelocity - CatchUp) * static_cast<double>(InterpolationFactor);
    }
    if (UPrimitiveComponent* Root = RootPrimitive.Get())
        Root->SetPhysicsAngularVelocityInDegrees(AngularVelocity);

    if (UCharacterMovementComponent* Movement = CharacterMovement.Get())
    {
        std::shared_ptr<nolva::net::object::Object> Found;
        // If the key is missing or not a number, the remembered mode is set again. BeginPlay
        // seeded it from the component, so there is a value even before the first update.
        if (nolva::client::ingame::sync::FindPropertyByName(Map, KeyPrefix + ".MovementMode", Found))
        {
            if (const auto* Number = dynamic_cast<const nolva::net::object::Number*>(Found.get()))
                MovementMode = static_cast<uint8>(Number->ToInt32() & 0xFF);
        }
        Movement->SetMovementMode(static_cast<EMovementMode>(MovementMode), 0);
    }

    // One-time setup of the remote copy. The velocities derived above may span the gap from the
    // initial target to the first real one; SnapToTarget jumps that gap and zeroes them, so the
    // actor does not race across the level.
    if (bFirstUpdatePending)
    {
        PreviousLocation = TargetLocation;
        PreviousRotation = TargetRotation;
        Owner->DisableInput(nullptr);
        MakeRemoteCharacter(Owner);
        SnapToTarget();
        bFirstUpdatePending = false;
    }
    LastUpdateTicks = FDateTime::UtcNow().GetTicks();
}

void UNolvaTransformSyncComponent::TickComponent(float DeltaTime, ELevelTick /*TickType*/,
                                                 FActorComponentTickFunction* /*ThisTickFunction*/)
{
    // Written as a negated comparison so that a NaN frame time is refused along with zero and
    // negative ones.
    if (!IsRemoteSide() || !(DeltaTime > 0.0f))
        return;
    AActor* Owner = GetOwner();
    const UNolvaReplicatorComponent* Found = Replicator.Get();
    SyncGroup->SetTicksPerSecond(Found->GetTicksPerSecond());
    const float Tps = static_cast<float>(Found->GetTicksPerSecond());
    if (UseInterpolation)
    {
        // FDateTime ticks are 100 nanoseconds long, hence 1e-7. At 10 updates per second the limit
        // is 2 / 10 = 0.2 seconds, or 2000000 ticks. Past it the actor stops at its target instead
        // of drifting on with an old velocity.
        const float Elapsed = static_cast<float>(FDateTime::UtcNow().GetTicks() - LastUpdateTicks) * 1e-7f;
        if (Tps > 0.0f && Elapsed >= 2.0f / Tps)
        {
            SnapToTarget();
        }
        else
        {
            MoveByVelocity(DeltaTime);
            RotateBy(FQuat::MakeFromEuler(AngularVelocity * static_cast<double>(DeltaTime)));
        }
    }
    else
    {
        MoveByVelocity(DeltaTime);
        RotateBy(FQuat::MakeFromEuler(AngularVelocity * (0.5 * static_cast<double>(DeltaTime))));
    }
    // Applies in both modes and after the step above, so a step that overshoots too far is
    // corrected in the same frame.
    if (FVector::Dist(Owner->GetActorLocation(), TargetLocation) >= static_cast<double>(TeleportDistance))
        SnapToTarget();
}

// Publishes Velocity without moving anything. The root's ComponentVelocity is what
// AActor::GetVelocity reports, so code that asks the actor for its speed sees the replicated one.
void UNolvaTransformSyncComponent::ApplyVelocity()
{
    AActor* Owner = GetOwner();
    if (USceneComponent* Root = Owner != nullptr ? Owner->GetRootComponent() : nullptr)
        Root->ComponentVelocity = Velocity;
    if (UCharacterMovementComponent* Movement = CharacterMovement.Get())
    {
        Movement->Velocity = Velocity;
        Movement->UpdateComponentVelocity();
    }
}

void UNolvaTransformSyncComponent::MoveByVelocity(float DeltaTime)
{
    // The movement component moves the actor in its own tick, so shifting the actor here too would
    // count the motion twice. Velocity is set again each frame because that simulation can change
    // it.
    if (UCharacterMovementComponent* Movement = CharacterMovement.Get())
    {
        Movement->Velocity = Velocity;
        Movement->UpdateComponentVelocity();
        return;
    }
    AActor* Owner = GetOwner();
    // Plain actors are moved directly: 300 units per second over a 0.02 second frame is 6 units.
    Owner->SetActorLocation(Owner->GetActorLocation() + Velocity * static_cast<double>(DeltaTime));
}

void UNolvaTransformSyncComponent::RotateBy(const FQuat& Step)
{
    if (!RootPrimitive.IsValid())
        return;
    AActor* Owner = GetOwner();
    Owner->SetActorRotation(Owner->GetActorQuat() * Step);
}

// Requires a valid owner, which IsRemoteSide has established for both callers.
void UNolvaTransformSyncComponent::SnapToTarget()
{
    AActor* Owner = GetOwner();
    Owner->SetActorLocation(TargetLocation);
    if (RootPrimitive.IsValid())
        Owner->SetActorRotation(TargetRotation);
    // Clearing both velocities holds the actor still on the following ticks, until ApplyTransform
    // supplies new ones.
    Velocity = FVector::ZeroVector;
    AngularVelocity = FVector::ZeroVector;
    ApplyVelocity();
}
