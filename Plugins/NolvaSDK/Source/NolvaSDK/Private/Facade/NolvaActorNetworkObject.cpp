/*
 * Translates between an actor and its network object in both directions: forward through the
 * actor's replicator component, back through a checked downcast to the plugin's own object class.
 */
#include "Facade/NolvaActorNetworkObject.h"

#include "GameFramework/Actor.h"
#include "Replication/NolvaNetworkObject.h"
#include "Replication/NolvaReplicatorComponent.h"

std::optional<FNolvaActorNetworkObject> FindActorNetworkObject(const AActor* Actor)
{
    const auto* Replicator =
        Actor != nullptr ? Actor->FindComponentByClass<UNolvaReplicatorComponent>() : nullptr;
    // Tested before the record is built, which keeps its Object from being null.
    if (Replicator == nullptr || !Replicator->GetNetworkObject())
        return std::nullopt;
    return FNolvaActorNetworkObject{Replicator->GetNetworkObject(), Replicator->ChannelId};
}

AActor* FindNetworkObjectActor(const nolva::client::ingame::object::NetworkObject& Object)
{
    const auto* Plugin = dynamic_cast<const FNolvaNetworkObject*>(&Object);
    return Plugin != nullptr ? Plugin->GetActor() : nullptr;
}
