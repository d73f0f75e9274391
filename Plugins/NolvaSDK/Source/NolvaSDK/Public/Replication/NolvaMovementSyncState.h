// The per-actor movement state of the movement synchroniser: the sender decides by dead reckoning when the
// owner's position and rotation should go out; the receiver feeds received states into the kit's snapshot
// buffer and steps the copy toward its sample each frame. Also the float sync property and the manual sync
// group with a callback that carry the state in the sync-property transport. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "client/ingame/sync/MovementSnapshotBuffer.h"
#include "client/ingame/sync/SyncProperty.h"

#include <functional>
#include <memory>
#include <string>

class AActor;
class UMovementComponent;

// The angle in radians between two unit quaternions, as the sender measures a turn.
double NolvaMovementAngleBetween(const FQuat& A, const FQuat& B);

class MovementSyncState
{
public:
    using FBuffer = nolva::client::ingame::sync::MovementSnapshotBuffer;

    // The clock must be the buffer's: the states stamp and sample the buffer with its "now".
    MovementSyncState(AActor* Owner, const FBuffer& Buffer, nolva::net::util::Clock Clock)
        : OwnerActor(Owner), Buffer(Buffer), Clock(std::move(Clock))
    {
    }
    virtual ~MovementSyncState() = default;
    // dt of 0 or less does nothing and asks for no send.
    virtual void Update(float DeltaSeconds, bool& bSend) = 0;
    virtual void OnTargetReceived() = 0;

    void SetNearDistance(float Value) { Buffer.m_nearDistance = Value; }
    float GetNearDistance() const { return Buffer.m_nearDistance; }
    float* GetNearDistancePointer() { return &Buffer.m_nearDistance; }
    void SetMaxSpeed(float Value) { Buffer.m_maxSpeed = Value; }
    float GetMaxSpeed() const { return Buffer.m_maxSpeed; }
    float* GetMaxSpeedPointer() { return &Buffer.m_maxSpeed; }
    void SetAcceleration(float Value) { Buffer.m_acceleration = Value; }
    float GetAcceleration() const { return Buffer.m_acceleration; }
    float* GetAccelerationPointer() { return &Buffer.m_acceleration; }
    void SetDamping(float Value) { Buffer.m_damping = Value; }
    float GetDamping() const { return Buffer.m_damping; }
    float* GetDampingPointer() { return &Buffer.m_damping; }
    void SetTeleportDistance(float Value) { Buffer.m_reachableDistance = Value; }
    float GetTeleportDistance() const { return Buffer.m_reachableDistance; }
    float* GetTeleportDistancePointer() { return &Buffer.m_reachableDistance; }

    const FBuffer& GetBuffer() const { return Buffer; }

    // Sender: the state last sent; receiver: the state last received. Rotation is roll, pitch, yaw in
    // degrees (FQuat::Euler's order).
    float Position[3] = {0, 0, 0};
    float Rotation[3] = {0, 0, 0};
    float Velocity[3] = {0, 0, 0};
    int32 SyncPeriodMin = 100;
    int32 SyncPeriodMax = 500;
    bool SyncXVelocity = true;
    bool SyncYVelocity = true;
    bool SyncZVelocity = true;
    bool SyncJump = true;
    bool InterpolateRotation = true;

protected:
    TWeakObjectPtr<AActor> OwnerActor;
    FBuffer Buffer;
    nolva::net::util::Clock Clock;
};

class MovementSyncSender final : public MovementSyncState
{
public:
    MovementSyncSender(AActor* Owner, const FBuffer& Buffer, nolva::net::util::Clock Clock);
    void Update(float DeltaSeconds, bool& bSend) override;
    void OnTargetReceived() override {}

    bool ShouldSend(const nolva::client::ingame::sync::MovementVector& P, const FQuat& Q, int64 Now) const;

    // The identity until the first send.
    FQuat LastSentRotation = FQuat::Identity;
    nolva::client::ingame::sync::MovementVector LastPosition;
    int64 LastSendTime = 0;

private:
    // Until the first send the exact-change test sends: the identity says nothing about the copies.
    bool bHasSent = false;
};

class MovementSyncReceiver final : public MovementSyncState
{
public:
    MovementSyncReceiver(AActor* Owner, const FBuffer& Buffer, nolva::net::util::Clock Clock);
    void Update(float DeltaSeconds, bool& bSend) override;
    void OnTargetReceived() override;

    // Whether the received position stands on the floor below it (or well below the actor).
    bool IsTargetOnFloor() const;

    FVector PresentVelocity = FVector(0, 0, 0);
    FQuat PreviousTargetRotation = FQuat::Identity;
    FQuat TargetRotation = FQuat::Identity;
    float RotationInterval = 1.0f;
    // FDateTime::Now ticks; 0 until the first rotation.
    int64 LastRotationTime = 0;

private:
    // bKeepToFloor: the vertical speed is left to the movement while the target stands on a floor.
    void DriveMovementComponent(const FVector& V, bool bKeepToFloor);

    TWeakObjectPtr<UMovementComponent> MovementComponent;
};

// One float of a movement state under a fixed id, or under the hash of its name (an id of 0).
class FloatSyncProperty final : public nolva::client::ingame::sync::SyncProperty
{
public:
    FloatSyncProperty(int32 Id, std::string Name, float* Value);
    int32 GetId() const override { return Id; }
    std::string GetName() const override { return Name; }
    std::shared_ptr<nolva::net::object::Object> GetValue() const override;
    // Only a float that converts and is finite is written.
    void SetValue(std::shared_ptr<nolva::net::object::Object> Value) override;

private:
    int32 Id;
    std::string Name;
    float* Value;
};

class CallbackManualSyncGroup final : public nolva::client::ingame::sync::ManualSyncGroup
{
public:
    // True, after the callback, when a property found a value and the callback is set.
    bool Apply(const nolva::client::ingame::sync::PropertyMap& Map) override;

    std::function<void()> Callback;
};
