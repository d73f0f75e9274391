// Makes the local copies of one replicated actor type for the kit's network-object manager: each copy is
// spawned deferred, tagged "NolvaRemoteObject", kept from player possession and input, hidden with tick and
// collision off, given the spawner's channel, finished (construction script, begin play) and has physics
// switched off; its replicator component then binds it to a network object. The copy is switched back on when
// that object starts synchronising.
//
// Outcomes:
//   CreateInstance: the copy's remote network object; empty when the game instance or its world is gone, the
//     engine spawns nothing, or the copy has no replicator component (that copy is destroyed at once, so no
//     hidden, inert actor stays behind).
//   CreateDeferredInstance: a network object of this type without an actor; empty while the replicator has
//     not filled in its seam (NolvaReplicatorSeam.h).
//   CompleteInstance: spawns a copy for the object and binds both; without a copy the object stays without
//     an actor, without a replicator the copy is destroyed; the object is then initialised from its replica.
// Game thread only; the manager calls these inside the frame pump. The spawner holds its game instance
// weakly and keeps no reference to the actors it makes.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/object/NetworkObjectSpawner.h"

#include <memory>

class AActor;
class UClass;
class UGameInstance;

class FNolvaActorSpawner : public nolva::client::ingame::object::NetworkObjectSpawner
{
public:
    using FNetworkObjectPtr = std::shared_ptr<nolva::client::ingame::object::NetworkObject>;

    // ChannelId: the channel whose room's copies this spawner makes; each copy's replicator gets it.
    FNolvaActorSpawner(int32 TypeId, UGameInstance* GameInstance, UClass* ActorClass, int32 ChannelId = 0);

    // The same spawner for the room of another channel.
    std::shared_ptr<FNolvaActorSpawner> ForChannel(int32 ChannelId) const;

    int32 GetTypeId() const { return TypeId; }
    int32 GetChannelId() const { return ChannelId; }
    UClass* GetActorClass() const { return ActorClass; }
    // A hidden, inert copy in the game instance's world; null when nothing was spawned.
    AActor* SpawnRemoteActor();

    FNetworkObjectPtr CreateInstance() override;
    FNetworkObjectPtr CreateDeferredInstance() override;
    void CompleteInstance(FNetworkObjectPtr Object) override;

private:
    int32 TypeId;
    TWeakObjectPtr<UGameInstance> GameInstance;
    UClass* ActorClass;
    int32 ChannelId;
};
