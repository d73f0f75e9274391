// The plugin's network object: it answers the kit's questions about the replica from the settings of its
// actor's replicator component, forwards the kit's life-cycle calls to the component's events, and switches a
// remote copy on when its replica attaches and off while it is culled.
//
// The actor is held weakly and checked at each use. Without a live actor carrying a replicator component the
// object answers the defaults (its own type id, destroy events on, instantiable by anyone, deleted when the
// connection closes, neither cullable nor main) and ignores the life-cycle calls; OnDelete then only raises
// the deletion. Held by shared pointer. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/object/NetworkObject.h"

class AActor;
class UNolvaReplicatorComponent;

class FNolvaNetworkObject : public nolva::client::ingame::object::NetworkObject
{
public:
    // Without an actor: a deferred instance, bound later by SetActorIfUnset.
    explicit FNolvaNetworkObject(int32 TypeId);
    FNolvaNetworkObject(int32 TypeId, AActor* Actor);

    void OnDelete() override;
    std::int32_t GetObjectType() const override;
    bool ShouldReceiveDestroyEvents() const override;
    std::int32_t GetInstantiableBy() const override;
    std::int32_t GetConnectionClosedBehaviour() const override;
    bool IsCullable() const override;
    bool IsMainReplica() const override;
    void OnInit() override;
    void OnSyncBegin() override;
    void OnOwnershipReceived() override;
    void OnCullingEnd() override;
    void OnCulled() override;

    // Binds the actor only when the object holds no live one.
    void SetActorIfUnset(AActor* Actor);
    void ClearActor() { Actor = nullptr; }
    // Null once the actor is gone.
    AActor* GetActor() const { return Actor.Get(); }
    int32 GetTypeId() const { return TypeId; }

private:
    // The replicator of a live actor, or null.
    UNolvaReplicatorComponent* FindReplicator() const;

    TWeakObjectPtr<AActor> Actor;
    int32 TypeId;
};
