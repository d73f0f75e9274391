// Where the relay and procedure-call operations meet the replicator component: the network object an
// actor's component holds, with the component's channel, and the actor a network object of the plugin is
// bound to.
#pragma once

#include "CoreMinimal.h"

#include <memory>
#include <optional>

class AActor;

namespace nolva::client::ingame::object
{
class NetworkObject;
} // namespace nolva::client::ingame::object

struct FNolvaActorNetworkObject
{
    // Never null.
    std::shared_ptr<nolva::client::ingame::object::NetworkObject> Object;
    // The component's ChannelId.
    int32 ChannelId = 0;
};

// None for a null actor, an actor without a replicator component and a component without a network object.
std::optional<FNolvaActorNetworkObject> FindActorNetworkObject(const AActor* Actor);

// The actor the object is bound to, as its weak pointer gives it (null once the actor is gone or garbage;
// callers still check IsValid); null for an object of another kind.
AActor* FindNetworkObjectActor(const nolva::client::ingame::object::NetworkObject& Object);
