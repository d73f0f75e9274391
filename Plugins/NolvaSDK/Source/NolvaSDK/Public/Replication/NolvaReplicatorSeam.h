// How the spawners meet the replicator component of a copy without naming its class. The replicator
// component fills in the operations when it is built; FindReplicator looks the component class up by its path
// ("/Script/NolvaSDK.NolvaReplicatorComponent") until then. A copy counts as one without a replicator when
// FindReplicator finds none or an operation the spawner needs is not filled in. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

#include <memory>

class AActor;
class UActorComponent;

namespace nolva::client::ingame::object
{
class NetworkObject;
}

struct FNolvaReplicatorSeam
{
    using FNetworkObjectPtr = std::shared_ptr<nolva::client::ingame::object::NetworkObject>;

    // The actor's replicator component, or null.
    TFunction<UActorComponent*(AActor* Actor)> FindReplicator;
    // Makes the replicator's remote network object (its type id, its actor, its sync groups) and returns it.
    TFunction<FNetworkObjectPtr(UActorComponent* Replicator)> CreateRemoteNetworkObject;
    // A network object of the type without an actor.
    TFunction<FNetworkObjectPtr(int32 TypeId)> CreateDeferredNetworkObject;
    // Binds the actor to the object when the object has no valid actor yet.
    TFunction<void(const FNetworkObjectPtr& Object, AActor* Actor)> SetActorIfUnset;
    // Hands the object to the replicator, which attaches its sync groups to it.
    TFunction<void(UActorComponent* Replicator, const FNetworkObjectPtr& Object)> SetNetworkObject;
    // Tells the copy's replicator the channel of the room its replica came from.
    TFunction<void(UActorComponent* Replicator, int32 ChannelId)> SetChannelId;

    // The process's seam; FindReplicator starts as the lookup by class path.
    static FNolvaReplicatorSeam& Get();
    // The lookup FindReplicator starts with.
    static UActorComponent* FindReplicatorByClassPath(AActor* Actor);
};
