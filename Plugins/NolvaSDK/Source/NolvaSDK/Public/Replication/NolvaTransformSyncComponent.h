// Makes an actor's transform and motion follow its owner. Beside a replicator, the owning member publishes
// the location, rotation, scale, velocity, angular velocity and (with a character movement) the movement
// mode at the replicator's rate, each component under "<name>.<Part>.<Axis>" (<name> the component's
// object name, so two of these on one actor publish apart). Every other member's copy takes the received
// state: placed at once, or moved by velocities that blend the received (or derived) motion with a
// catch-up term, and snapped to the target when updates stop for two send intervals or it strays
// TeleportDistance or more. Received scale is published but not applied.
//
// Without a replicator at BeginPlay the component stays inert. The role follows the replicator's
// GetIsOwner at every call. A rate of 0 or less derives no velocity, adds no catch-up term and never
// snaps for silence; a tick of 0 seconds or less does nothing; a received non-finite value is ignored.
// Game thread only.
#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/sync/ScheduledSyncGroup.h"

#include <functional>
#include <memory>
#include <string>

#include "NolvaTransformSyncComponent.generated.h"

class UNolvaReplicatorComponent;
class UPrimitiveComponent;
class UCharacterMovementComponent;

// A scheduled group with no properties of its own: the owner's values come from Collect after the group's
// own Sync, and Apply hands every received map on.
class FNolvaCallbackSyncGroup : public nolva::client::ingame::sync::ScheduledSyncGroup
{
public:
    using FMapCallback = std::function<void(nolva::client::ingame::sync::PropertyMap&)>;
    using FConstMapCallback = std::function<void(const nolva::client::ingame::sync::PropertyMap&)>;

    FNolvaCallbackSyncGroup(FMapCallback InCollect, FConstMapCallback InApply,
                            nolva::net::util::Clock Clock = {});

    void Sync(nolva::client::ingame::sync::PropertyMap& Map) override;
    bool Apply(const nolva::client::ingame::sync::PropertyMap& Map) override;

private:
    FMapCallback Collect;
    FConstMapCallback ApplyMap;
};

UCLASS()
class UNolvaTransformSyncComponent : public UActorComponent
{
    GENERATED_BODY()

public:
    UNolvaTransformSyncComponent();

    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool SyncPosition = true;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool SyncRotation = true;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool SyncScale = true;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool SyncVelocity = true;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool SyncAngularVelocity = true;
    // False: each update places the copy at once.
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool UseInterpolation = true;
    // Weight of the received (or derived) velocity against the catch-up velocity.
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    float InterpolationFactor = 0.5f;
    // Engine units between the copy and its target at which the copy snaps.
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    float TeleportDistance = 1000.0f;

    void BeginPlay() override;
    void TickComponent(float DeltaTime, ELevelTick TickType,
                       FActorComponentTickFunction* ThisTickFunction) override;

    // Empty while inert.
    const std::shared_ptr<FNolvaCallbackSyncGroup>& GetSyncGroup() const { return SyncGroup; }
    // The <name> of the published keys "<name>.Translation.X" and so on.
    const std::string& GetKeyPrefix() const { return KeyPrefix; }
    const FVector& GetTargetLocation() const { return TargetLocation; }
    const FRotator& GetTargetRotation() const { return TargetRotation; }
    const FVector& GetSyncedVelocity() const { return Velocity; }
    const FVector& GetSyncedAngularVelocity() const { return AngularVelocity; }

    void CollectTransform(nolva::client::ingame::sync::PropertyMap& Map);
    void ApplyTransform(const nolva::client::ingame::sync::PropertyMap& Map);

private:
    bool IsRemoteSide() const;
    double TicksPerSecondOf() const;
    void ApplyVelocity();
    void MoveByVelocity(float DeltaTime);
    void RotateBy(const FQuat& Step);
    void SnapToTarget();

    void WriteVector(nolva::client::ingame::sync::PropertyMap& Map, const std::string& Key,
                     const FVector& Value) const;
    void WriteRotator(nolva::client::ingame::sync::PropertyMap& Map, const std::string& Key,
                      const FRotator& Value) const;
    // Overwrites the components present (and finite) under Key + "X", "Y", "Z".
    static void ReadVector(const nolva::client::ingame::sync::PropertyMap& Map, const std::string& Key,
                           FVector& Value);
    static void ReadRotator(const nolva::client::ingame::sync::PropertyMap& Map, const std::string& Key,
                            FRotator& Value);

    TWeakObjectPtr<UNolvaReplicatorComponent> Replicator;
    TWeakObjectPtr<UPrimitiveComponent> RootPrimitive;
    TWeakObjectPtr<UCharacterMovementComponent> CharacterMovement;
    std::string KeyPrefix;
    int64 LastUpdateTicks = 0;
    bool bFirstUpdatePending = true;
    FVector PreviousLocation = FVector::ZeroVector;
    FVector TargetLocation = FVector::ZeroVector;
    FRotator PreviousRotation = FRotator::ZeroRotator;
    FRotator TargetRotation = FRotator::ZeroRotator;
    FVector Velocity = FVector::ZeroVector;
    // Degrees per second about X, Y and Z (roll, pitch and yaw rates).
    FVector AngularVelocity = FVector::ZeroVector;
    uint8 MovementMode = 0;
    std::shared_ptr<FNolvaCallbackSyncGroup> SyncGroup;
};
