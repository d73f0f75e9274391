// Turns its actor into a network object of the kit. On the member that spawns the actor it creates the
// network object as soon as a room context of ChannelId is open (or destroys the actor when the member may
// not instantiate it), and the kit asks the room server for the replica; on every other member the spawner
// makes a hidden copy whose component is handed its network object, and the copy is switched on when the
// replica attaches. The component gathers the actor's replicated Blueprint variables (its own, its Blueprint
// components' and its child actors') into a scheduled sync group, each named "<class of its object>.<name>";
// the variables of the n-th component or child actor of one class (n from 2, in the order of gathering,
// which every member shares) are named "<class>#n.<name>", so that each part's values travel under ids of
// their own. It keeps the groups other components add until a network object exists, and raises its
// events for the object's initialisation, start of synchronisation, received ownership and deletion.
//
// An actor takes part only in the first room context it meets on its channel. Without a facade, or when its
// class is not in the replicated game types, the actor stays local and nothing is reported. OnSyncEnd is
// never raised; IsOwner, IsReplicating and IsOwnerAndReplicating keep their defaults (read the Get
// functions instead). Game thread only.
#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "NolvaEnums.h"
#include "Records/NolvaRoomRecords.h"
#include "Values/NolvaNetworkId.h"

#include <memory>
#include <vector>

#include "NolvaReplicatorComponent.generated.h"

class FNolvaPropertySyncGroup;

namespace nolva::client::ingame::object
{
class NetworkObject;
}
namespace nolva::client::ingame::network
{
class RoomContext;
}
namespace nolva::client::ingame::sync
{
class SyncGroup;
}

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FNolvaReplicatorInitDelegate);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FNolvaReplicatorDestroyDelegate);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FNolvaReplicatorSyncDelegate);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FNolvaReplicatorDesyncDelegate);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FNolvaReplicatorChangeOwnerDelegate);

UCLASS()
class UNolvaReplicatorComponent : public UActorComponent
{
    GENERATED_BODY()

public:
    using FNetworkObjectPtr = std::shared_ptr<nolva::client::ingame::object::NetworkObject>;
    using FSyncGroupPtr = std::shared_ptr<nolva::client::ingame::sync::SyncGroup>;

    UNolvaReplicatorComponent();

    // Sends per second of the replicated variables; 0 or less: never sent after the replica's creation.
    UPROPERTY(EditAnywhere, BlueprintReadWrite)
    int32 TicksPerSecond = 5;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    EInstantiableBy InstantiableBy = EInstantiableBy::Anyone;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    EConnectionClosedBehaviour ConnectionClosedBehaviour = EConnectionClosedBehaviour::Delete;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool CullableReplica = false;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool MainReplica = false;
    // Whether a delete from the room server destroys the local actor.
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool ShouldReceiveDestroyEvents = true;
    // From the replicated game types at registration; -1: not replicated.
    UPROPERTY(VisibleAnywhere, BlueprintReadOnly, AdvancedDisplay)
    int32 TypeId = -1;
    UPROPERTY(EditAnywhere, BlueprintReadOnly, AdvancedDisplay)
    int32 ChannelId = 0;
    UPROPERTY(EditAnywhere, BlueprintReadOnly)
    bool AutoRegisterProperties = true;
    UPROPERTY(BlueprintReadOnly)
    bool IsOwner = true;
    UPROPERTY(BlueprintReadOnly)
    bool IsReplicating = false;
    UPROPERTY(BlueprintReadOnly)
    bool IsOwnerAndReplicating = false;

    UPROPERTY(BlueprintAssignable)
    FNolvaReplicatorInitDelegate OnInit;
    // The kit deleted the network object while the actor existed.
    UPROPERTY(BlueprintAssignable)
    FNolvaReplicatorDestroyDelegate OnDestroy;
    // A replica was attached to the network object.
    UPROPERTY(BlueprintAssignable)
    FNolvaReplicatorSyncDelegate OnSyncBegin;
    UPROPERTY(BlueprintAssignable)
    FNolvaReplicatorDesyncDelegate OnSyncEnd;
    UPROPERTY(BlueprintAssignable)
    FNolvaReplicatorChangeOwnerDelegate OnOwnershipReceived;

    // With a network object its owner flag; without one, false only for a remote copy.
    UFUNCTION(BlueprintPure)
    bool GetIsOwner() const;
    UFUNCTION(BlueprintPure)
    bool GetIsReplicating() const;
    UFUNCTION(BlueprintPure)
    bool GetIsOwnerAndReplicating() const;
    UFUNCTION(BlueprintPure)
    int32 GetTicksPerSecond() const { return TicksPerSecond; }
    // Takes effect on the property sync group at once.
    UFUNCTION(BlueprintCallable)
    void SetTicksPerSecond(int32 newTicksPerSecond);
    // The current room's member that owns the replica now (after a hand-over, the new owner); a default
    // member without a facade, a network object, a replica or such a member.
    UFUNCTION(BlueprintCallable)
    FNolvaRoomMember GetRoomMember() const;

    // Empty until one is created or handed over.
    const FNetworkObjectPtr& GetNetworkObject() const { return NetworkObject; }
    // The network object's instance id (-1 without an object or before its replica exists).
    FNolvaNetworkId GetNetworkId() const;
    // With a network object, added to it; otherwise kept until one exists, in order of addition.
    void AddSyncGroup(FSyncGroupPtr Group);
    // With a network object, removed from it; otherwise the first pending entry of this very group.
    void RemoveSyncGroup(FSyncGroupPtr Group);
    const std::shared_ptr<FNolvaPropertySyncGroup>& GetPropertySyncGroup() const { return PropertySyncGroup; }
    int32 GetPendingSyncGroupCount() const { return static_cast<int32>(PendingSyncGroups.size()); }

    // The spawner's side: a copy's network object (replacing any earlier one), or the one the spawner made;
    // either way the property sync group and the pending groups are attached to it.
    FNetworkObjectPtr CreateRemoteNetworkObject();
    void SetNetworkObject(FNetworkObjectPtr Object);

    void OnRegister() override;
    void BeginPlay() override;
    void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

private:
    void OnRoomContextOpened(int32 OpenedChannelId,
                             const std::shared_ptr<nolva::client::ingame::network::RoomContext>& Context);
    void AttachPendingSyncGroups();
    void AddReplicatedBlueprintProperties();

    int64 OpenListenerId = 0;
    FNetworkObjectPtr NetworkObject;
    std::shared_ptr<FNolvaPropertySyncGroup> PropertySyncGroup;
    std::vector<FSyncGroupPtr> PendingSyncGroups;
};
