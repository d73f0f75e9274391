// Keeps the other members' copies of a replicated actor moving with its owner. The owner decides each tick,
// by dead reckoning, whether to send its position, rotation and velocity (never within SyncPeriodMin of the
// last send); the state travels as remote procedure calls (EMovementSyncType::RPC) or as the floats of a
// manual sync group (SyncProperties). Copies feed the received states into the kit's snapshot buffer and
// step toward its sample, through the character movement where there is one, turn toward the received
// rotation and replay jumps.
//
// Only the object's owner may call "Move", "MoveDirect" and "Jump" (permission kind 4): a member cannot
// move another's copies. As the kit knows a new object by its id only after its first sync begin, the
// owner's first full state goes out on the tick after it. The procedures hold the component weakly, so a call
// after it is gone does nothing. On a hand-over the state is made anew for the new ownership and the
// properties group is rebuilt over it. Without a replicator on the actor nothing is synchronised. Game thread
// only.
#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "NolvaEnums.h"
#include "net/util/Clock.h"

#include <memory>

#include "NolvaMovementSynchronizer.generated.h"

class ACharacter;
class CallbackManualSyncGroup;
class MovementSyncState;
class UNolvaReplicatorComponent;

namespace nolva::client::core
{
class UID;
}
namespace nolva::client::ingame::network
{
class RoomContext;
}

UCLASS()
class UNolvaMovementSynchronizer : public UActorComponent
{
    GENERATED_BODY()

public:
    UNolvaMovementSynchronizer();
    ~UNolvaMovementSynchronizer() override;

    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    float NearDistance = 2.0f;
    // Units per second.
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    float MaxSpeed = 600.0f;
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    float Acceleration = 2048.0f;
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    float Damping = 0.0f;
    // Milliseconds.
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    int32 SyncPeriodMin = 100;
    // Milliseconds.
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    int32 SyncPeriodMax = 500;
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    float ReachableDistance = 400.0f;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    EMovementSyncType MovementSyncType = EMovementSyncType::SyncProperties;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool SendRPCSpawn = true;
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    bool SyncJump = true;
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    bool SyncXVelocity = true;
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    bool SyncYVelocity = true;
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    bool SyncZVelocity = false;
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    bool InterpolateRotation = true;

    void BeginPlay() override;
    void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
    void TickComponent(float DeltaTime, ELevelTick TickType,
                       FActorComponentTickFunction* ThisTickFunction) override;

    // Bound to the replicator's OnSyncBegin. A second run replaces the room handlers and binds the jump
    // only once.
    UFUNCTION()
    void StartSync();
    UFUNCTION()
    void SendJumpRpcIfNecessary(ACharacter* Character, EMovementMode PrevMovementMode,
                                uint8 PreviousCustomMode);
    // Bound to the replicator's OnOwnershipReceived.
    UFUNCTION()
    void RecreateMovementSync();

    // Before BeginPlay, or without a replicator, these do nothing. The first five also store the value in
    // the property; the others change only the running state.
    UFUNCTION(BlueprintCallable)
    void SetNearDistance(float distance);
    UFUNCTION(BlueprintCallable)
    void SetMaxSpeed(float newMaxSpeed);
    UFUNCTION(BlueprintCallable)
    void SetAcceleration(float accel);
    UFUNCTION(BlueprintCallable)
    void SetDamping(float damp);
    UFUNCTION(BlueprintCallable)
    void SetReachableDistance(float distance);
    UFUNCTION(BlueprintCallable)
    void SetSyncPeriodMin(int32 periodMin);
    UFUNCTION(BlueprintCallable)
    void SetSyncPeriodMax(int32 periodMax);
    UFUNCTION(BlueprintCallable)
    void SetSyncJump(bool sync);
    UFUNCTION(BlueprintCallable)
    void SetSyncXVelocity(bool sync);
    UFUNCTION(BlueprintCallable)
    void SetSyncYVelocity(bool sync);
    UFUNCTION(BlueprintCallable)
    void SetSyncZVelocity(bool sync);
    UFUNCTION(BlueprintCallable)
    void SetInterpolateRotation(bool interpolate);

    void CreatePropertiesSyncGroup();
    // Owner only: the state to the other members as "MoveDirect".
    void SendMoveDirect();

    // The received procedures' bodies.
    void OnMove(FVector Position, FVector Velocity, FQuat Rotation);
    void OnMoveDirect(FVector Position, FVector Velocity, FQuat Rotation);
    void OnRequestRpc();
    void OnJump();

    MovementSyncState* GetMovementSyncState() const { return State.get(); }
    const std::shared_ptr<CallbackManualSyncGroup>& GetPropertiesSyncGroup() const { return PropertiesGroup; }

    // The steady clock of the send periods and snapshots; set before BeginPlay (tests). Empty: the real one.
    nolva::net::util::Clock SteadyClock;

private:
    void CreateMovementSync();
    void RegisterProcedure(const std::string& Name, int32 Permission, bool bMoveArguments);
    void SubscribeRoomEvents(const std::shared_ptr<nolva::client::ingame::network::RoomContext>& Context);
    void UnsubscribeRoomEvents();
    void OnRoomJoin(const std::shared_ptr<nolva::client::core::UID>& Joined);
    void OnPropertiesApplied(bool bFirst);
    void SetTarget(const FVector& Position, const FVector& Velocity, const FQuat& Rotation);
    bool IsRemoteCopyReplicating() const;
    // Whether the kit finds the network object by its id (not yet inside the first sync begin).
    bool IsRegisteredWithKit() const;

    UNolvaReplicatorComponent* Replicator = nullptr;
    std::unique_ptr<MovementSyncState> State;
    std::shared_ptr<CallbackManualSyncGroup> PropertiesGroup;
    int64 RoomJoinHandlerId = 0;
    int64 InvalidateListenerId = 0;
    // The owner's first full state, held from the first sync begin for the next tick.
    bool bFirstStatePending = false;
};
