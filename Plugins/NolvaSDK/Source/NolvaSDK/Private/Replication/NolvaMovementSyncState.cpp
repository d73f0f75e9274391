/*
 * Turns an actor's pose into timed movement states on the owning side and turns received states
 * back into motion on the other side. The sender's Update asks ShouldSend whether the actor has
 * strayed from what its last states predict; if so it fills the shared Position, Rotation and
 * Velocity arrays and pushes the same state into its own buffer. On a receiver those arrays must
 * be filled before OnTargetReceived queues them, and each Update then steps the actor towards the
 * buffered path. FloatSyncProperty and CallbackManualSyncGroup expose such floats to property
 * sync.
 */
#include "Replication/NolvaMovementSyncState.h"

#include "CollisionQueryParams.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/HitResult.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Pawn.h"
#include "Misc/DateTime.h"
#include "NolvaSDKTables.h"
#include "Replication/TypedRpcProcedure.h"
#include "net/object/NumberImpl.h"
#include "net/object/SuperFastHash.h"

#include <algorithm>
#include <cmath>

using nolva::client::ingame::sync::MovementStep;
using nolva::client::ingame::sync::MovementVector;

namespace
{

MovementVector ToMovement(const FVector& V)
{
    return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)};
}
FVector ToVector(const MovementVector& V) { return FVector(V.x, V.y, V.z); }

// A turn of the sender smaller than this counts in the exact-change test as none at all.
constexpr double ExactTurnRadians = 0.0001;
// About 1.15 degrees. This coarser limit applies until SyncPeriodMax has passed, the finer one
// after it.
constexpr double PredictedTurnRadians = 0.02;
constexpr float FloorTolerance = 2.4f;

} // namespace

double NolvaMovementAngleBetween(const FQuat& A, const FQuat& B)
{
    // For unit quaternions 2d²-1 is the cosine of the turn between them, and squaring makes Q and
    // -Q, the same orientation, give angle 0. A quarter turn has d = 0.7071, so 2 * 0.5 - 1 = 0
    // and acos gives pi/2. The clamp stops rounding just above 1 from yielding NaN.
    const double Dot = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
    return std::acos(std::clamp(2.0 * Dot * Dot - 1.0, -1.0, 1.0));
}

// Seeds the arrays from the actor so that a message built before the first Update already carries
// its real pose. LastPosition gives that first Update a point to measure velocity from.
MovementSyncSender::MovementSyncSender(AActor* Owner, const FBuffer& Buffer, nolva::net::util::Clock Clock)
    : MovementSyncState(Owner, Buffer, std::move(Clock))
{
    if (Owner == nullptr)
        return;
    const FVector Location = Owner->GetActorLocation();
    const FVector Euler = Owner->GetActorRotation().Euler();
    const FVector V = Owner->GetVelocity();
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        Position[Axis] = static_cast<float>(Location[Axis]);
        Rotation[Axis] = static_cast<float>(Euler[Axis]);
        Velocity[Axis] = static_cast<float>(V[Axis]);
    }
    LastPosition = ToMovement(Location);
}

// Works in three time bands after the last send. With periods of 100 and 500 ms, nothing goes at
// 50 ms, at 200 ms only a departure from the prediction goes, and at 600 ms even a tiny change
// does.
bool MovementSyncSender::ShouldSend(const MovementVector& P, const FQuat& Q, int64 Now) const
{
    constexpr int64 PerMs = nolva::net::util::kNanosecondsPerMillisecond;
    if (Now < LastSendTime + static_cast<int64>(SyncPeriodMin) * PerMs)
        return false;
    const double Turn = NolvaMovementAngleBetween(Q, LastSentRotation);
    if (Now < LastSendTime + static_cast<int64>(SyncPeriodMax) * PerMs)
    {
        // The buffer holds the states already sent, so this distance is the error of the predicted
        // path, not the distance travelled. Steady motion along that path needs no new message.
        const auto Predicted = Buffer.Sample(Now);
        if ((P - Predicted.position).Length() > Buffer.m_nearDistance)
            return true;
        return Turn > PredictedTurnRadians;
    }
    if (!bHasSent)
        return true;
    const auto* AtCursor = Buffer.At(0);
    // A nonzero velocity in this entry is reason enough to send, even if the actor stands still,
    // so that a stop gets reported. Once the entry shows zero velocity at this exact position,
    // only a turn can trigger a send.
    if (AtCursor != nullptr && (!(AtCursor->velocity == MovementVector{}) || !(AtCursor->position == P)))
        return true;
    return Turn > ExactTurnRadians;
}

void MovementSyncSender::Update(float DeltaSeconds, bool& bSend)
{
    bSend = false;
    AActor* Owner = OwnerActor.Get();
    if (!IsValid(Owner))
        return;
    const MovementVector P = ToMovement(Owner->GetActorLocation());
    if (DeltaSeconds <= 0.0f)
    {
        // No velocity can be measured over no time; the next frame measures from here.
        LastPosition = P;
        return;
    }
    const FQuat Q = Owner->GetActorQuat();
    const int64 Now = Clock.MonotonicNanoseconds();
    // The decision has to come before the push below, which would otherwise change the prediction
    // it is tested against.
    bSend = ShouldSend(P, Q, Now);
    if (bSend)
    {
        // Velocity covers this frame alone, since LastPosition moves on every frame: 10 units in
        // 0.05 s gives 200 units per second.
        const MovementVector V = (P - LastPosition) / DeltaSeconds;
        const FVector Euler = Owner->GetActorRotation().Euler();
        Position[0] = P.x;
        Position[1] = P.y;
        Position[2] = P.z;
        Velocity[0] = SyncXVelocity ? V.x : 0.0f;
        Velocity[1] = SyncYVelocity ? V.y : 0.0f;
        Velocity[2] = SyncZVelocity ? V.z : 0.0f;
        for (int Axis = 0; Axis < 3; ++Axis)
            Rotation[Axis] = static_cast<float>(Euler[Axis]);
        // The pushed velocity is the one with unsynced axes zeroed, so the sender predicts from
        // the same numbers it gives out.
        Buffer.Push({P, {Velocity[0], Velocity[1], Velocity[2]}, Now});
        LastSentRotation = Q;
        LastSendTime = Now;
        bHasSent = true;
    }
    LastPosition = P;
}

MovementSyncReceiver::MovementSyncReceiver(AActor* Owner, const FBuffer& Buffer,
                                           nolva::net::util::Clock Clock)
    : MovementSyncState(Owner, Buffer, std::move(Clock))
{
    if (Owner == nullptr)
        return;
    const FVector Location = Owner->GetActorLocation();
    // The parameter hides the member of the same name, hence the explicit this. The buffer
    // restarts at the actor's own location, at rest.
    this->Buffer.Reset({ToMovement(Location), {}, 0});
    // Equal start and target make the interpolation in Update hold the present orientation until a
    // new one arrives.
    PreviousTargetRotation = TargetRotation = Owner->GetActorQuat();
    if (const APawn* Pawn = Cast<APawn>(Owner))
        MovementComponent = Pawn->GetMovementComponent();
}

void MovementSyncReceiver::OnTargetReceived()
{
    // The state is stamped with the local arrival time; the message carries no time of its own.
    Buffer.Push({{Position[0], Position[1], Position[2]},
                 {Velocity[0], Velocity[1], Velocity[2]},
                 Clock.MonotonicNanoseconds()});
    PreviousTargetRotation = TargetRotation;
    TargetRotation = FQuat::MakeFromEuler(FVector(Rotation[0], Rotation[1], Rotation[2]));
    const bool bChanged =
        TargetRotation.X != PreviousTargetRotation.X || TargetRotation.Y != PreviousTargetRotation.Y ||
        TargetRotation.Z != PreviousTargetRotation.Z || TargetRotation.W != PreviousTargetRotation.W;
    // Both rotations are now equal, so Update holds still whatever the elapsed time, and the
    // interval and its start can stay as they are.
    if (!bChanged)
        return;
    const int64 Now = FDateTime::Now().GetTicks();
    // The first change has no earlier one to measure an interval from, so the orientation is taken
    // at once instead of being turned into.
    if (LastRotationTime == 0)
    {
        RotationInterval = 1.0f;
        PreviousTargetRotation = TargetRotation;
    }
    else
    {
        // Ticks are 100 ns, so 1,000,000 of them make 0.1 s. The floor of 0.01 s keeps the
        // division in Update away from zero.
        RotationInterval = std::max(static_cast<float>((Now - LastRotationTime) * 1e-7), 0.01f);
    }
    LastRotationTime = Now;
}

void MovementSyncReceiver::Update(float DeltaSeconds, bool& bSend)
{
    bSend = false;
    AActor* Owner = OwnerActor.Get();
    if (!IsValid(Owner) || DeltaSeconds <= 0.0f)
        return;
    // Starts from where the actor really is, which may differ from the last step's result after a
    // collision or an outside move.
    const MovementStep Step =
        Buffer.Step(ToMovement(Owner->GetActorLocation()), ToMovement(PresentVelocity), DeltaSeconds);
    const FVector StepVelocity = ToVector(Step.velocity);
    UMovementComponent* Movement = MovementComponent.Get();
    auto* Character = Cast<UCharacterMovementComponent>(Movement);
    // The stand-in's other movement components take no direct move: those copies are placed.
    if (Character != nullptr && Step.state == nolva::client::ingame::sync::kMovementMoving)
    {
        if (Character->MovementMode == MOVE_Custom)
        {
            Owner->SetActorLocation(ToVector(Step.position));
        }
        else
        {
            // A flying copy takes the received vertical speed even above a floor.
            DriveMovementComponent(StepVelocity, Character->MovementMode != MOVE_Flying);
        }
    }
    else
    {
        Owner->SetActorLocation(ToVector(Step.position));
    }

    if (InterpolateRotation)
    {
        const double Elapsed = (FDateTime::Now().GetTicks() - LastRotationTime) * 1e-7;
        // At 1 the target is reached; beyond it the turn carries on at the same rate to bridge a
        // late message. With an interval of 0.1 s, 0.15 s elapsed gives 1.5, and from 0.2 s on it
        // stays at 2.
        const double Alpha = std::clamp(Elapsed / RotationInterval, 0.0, 2.0);
        FQuat Turned = FQuat::Slerp(PreviousTargetRotation, TargetRotation, Alpha);
        Turned = Turned.SizeSquared() < 1e-8 ? FQuat::Identity : Turned.GetNormalized();
        Owner->SetActorRotation(Turned);
    }
    else
    {
        Owner->SetActorRotation(TargetRotation);
    }
    PresentVelocity = StepVelocity;
}

void MovementSyncReceiver::DriveMovementComponent(const FVector& V, bool bKeepToFloor)
{
    auto* Character = Cast<UCharacterMovementComponent>(MovementComponent.Get());
    if (Character == nullptr)
        return;
    Character->RequestDirectMove(V, false);
    if (Character->IsFalling())
    {
        // In the air the synced axes are written straight into the component; an axis that is not
        // synced keeps the component's own value.
        if (SyncXVelocity)
            Character->Velocity.X = V.X;
        if (SyncYVelocity)
            Character->Velocity.Y = V.Y;
        if (SyncZVelocity &&
            (!bKeepToFloor || std::fabs(Character->GetGravityZ()) < 0.0001f || !IsTargetOnFloor()))
            Character->Velocity.Z = V.Z;
    }
    Character->UpdateComponentVelocity();
}

bool MovementSyncReceiver::IsTargetOnFloor() const
{
    AActor* Owner = OwnerActor.Get();
    UMovementComponent* Movement = MovementComponent.Get();
    if (!IsValid(Owner) || Movement == nullptr)
        return false;
    const FVector T(Position[0], Position[1], Position[2]);
    const FVector A = Owner->GetActorLocation();
    if (T.Z < A.Z)
        return A.Z - T.Z > FloorTolerance;
    auto* Updated = Cast<UPrimitiveComponent>(Movement->UpdatedComponent);
    UWorld* World = Movement->GetWorld();
    if (Updated == nullptr || World == nullptr)
        return false;
    // BoxExtent is a half size, so T.Z - H is the underside of the body at the target. With T.Z =
    // 190 and H = 90 the trace runs from 190 down to 10, and a hit at 98 lies 2 below the
    // underside at 100, which counts as floor; one at 97 does not.
    const double H = Updated->Bounds.BoxExtent.Z;
    FHitResult Hit;
    const FCollisionQueryParams Params(NolvaSDKTables::RemoteControllerFloorSweepTag, false, Owner);
    if (!World->LineTraceSingleByChannel(Hit, T, FVector(T.X, T.Y, T.Z - 2 * H),
                                         Updated->GetCollisionObjectType(), Params))
        return false;
    return std::fabs((T.Z - H) - Hit.ImpactPoint.Z) < FloorTolerance;
}

// An id of 0 means the name's hash is used. Members are initialised in declaration order, so Id
// must stay declared ahead of Name, or the hash would read a string already moved from.
FloatSyncProperty::FloatSyncProperty(int32 Id, std::string Name, float* Value)
    : Id(Id != 0 ? Id : nolva::net::object::SuperFastHash(Name)), Name(std::move(Name)), Value(Value)
{
}

// Value is a borrowed pointer read at call time, so whatever holds the float must outlive this
// property.
std::shared_ptr<nolva::net::object::Object> FloatSyncProperty::GetValue() const
{
    return std::make_shared<nolva::net::object::FloatNumber>(*Value);
}

void FloatSyncProperty::SetValue(std::shared_ptr<nolva::net::object::Object> Object)
{
    // An object of another type, a NaN or an infinity leaves the old value in place.
    float Received = 0.0f;
    if (TryGetArgument(Object.get(), Received) && std::isfinite(Received))
        *Value = Received;
}

// True means the base group accepted the map and a callback ran. Without a callback the result is
// false even though the values may have been applied.
bool CallbackManualSyncGroup::Apply(const nolva::client::ingame::sync::PropertyMap& Map)
{
    if (!nolva::client::ingame::sync::SyncGroup::Apply(Map) || !Callback)
        return false;
    // A copy: the callback may replace itself.
    const std::function<void()> Run = Callback;
    Run();
    return true;
}
