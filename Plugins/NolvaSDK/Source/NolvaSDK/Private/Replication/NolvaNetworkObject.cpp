/*
 * Ties a network object to the Unreal actor that embodies it. The actor can vanish at any moment,
 * so each callback resolves it again and copes with finding none. Questions about the object, such
 * as its type or whether it can be culled, are answered from the actor's replicator component if
 * there is one and from fixed defaults otherwise. Init, sync and ownership events are passed on to
 * that component's delegates, while deletion, sync start and culling also act on the actor itself.
 */
#include "Replication/NolvaNetworkObject.h"

#include "GameFramework/Actor.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaActorUtilities.h"
#include "Replication/NolvaReplicatorComponent.h"

FNolvaNetworkObject::FNolvaNetworkObject(int32 InTypeId) : TypeId(InTypeId) {}

FNolvaNetworkObject::FNolvaNetworkObject(int32 InTypeId, AActor* InActor) : Actor(InActor), TypeId(InTypeId)
{
}

UNolvaReplicatorComponent* FNolvaNetworkObject::FindReplicator() const
{
    AActor* Owner = Actor.Get();
    return IsValid(Owner) ? Owner->FindComponentByClass<UNolvaReplicatorComponent>() : nullptr;
}

void FNolvaNetworkObject::OnDelete()
{
    AActor* Owner = Actor.Get();
    if (!IsValid(Owner))
    {
        // There is no actor whose end of play could raise the deletion, so it has to be raised
        // here.
        RaiseDeleted(true);
        return;
    }
    if (UNolvaReplicatorComponent* Replicator = FindReplicator())
        Replicator->OnDestroy.Broadcast();
    // The event may have destroyed the actor already; its end of play raises the deletion.
    if (IsValid(Owner) && !Owner->IsActorBeingDestroyed())
        Owner->Destroy(false, true);
}

std::int32_t FNolvaNetworkObject::GetObjectType() const
{
    // The component's id wins over the one given at construction, which serves as long as no actor
    // with a replicator is attached, as for an object made from a type id alone.
    const UNolvaReplicatorComponent* Replicator = FindReplicator();
    return Replicator != nullptr ? Replicator->TypeId : TypeId;
}

bool FNolvaNetworkObject::ShouldReceiveDestroyEvents() const
{
    const UNolvaReplicatorComponent* Replicator = FindReplicator();
    return Replicator != nullptr ? Replicator->ShouldReceiveDestroyEvents : true;
}

std::int32_t FNolvaNetworkObject::GetInstantiableBy() const
{
    const UNolvaReplicatorComponent* Replicator = FindReplicator();
    return static_cast<std::int32_t>(Replicator != nullptr ? Replicator->InstantiableBy
                                                           : EInstantiableBy::Anyone);
}

std::int32_t FNolvaNetworkObject::GetConnectionClosedBehaviour() const
{
    const UNolvaReplicatorComponent* Replicator = FindReplicator();
    return static_cast<std::int32_t>(Replicator != nullptr ? Replicator->ConnectionClosedBehaviour
                                                           : EConnectionClosedBehaviour::Delete);
}

bool FNolvaNetworkObject::IsCullable() const
{
    const UNolvaReplicatorComponent* Replicator = FindReplicator();
    return Replicator != nullptr && Replicator->CullableReplica;
}

bool FNolvaNetworkObject::IsMainReplica() const
{
    const UNolvaReplicatorComponent* Replicator = FindReplicator();
    return Replicator != nullptr && Replicator->MainReplica;
}

void FNolvaNetworkObject::OnInit()
{
    if (UNolvaReplicatorComponent* Replicator = FindReplicator())
        Replicator->OnInit.Broadcast();
}

void FNolvaNetworkObject::OnSyncBegin()
{
    UNolvaReplicatorComponent* Replicator = FindReplicator();
    if (Replicator == nullptr)
        return;
    Replicator->OnSyncBegin.Broadcast();
    // The event may have destroyed the actor.
    AActor* Owner = Actor.Get();
    // Only an actor tagged as a remote copy is enabled here; one without the tag is left as it is.
    if (IsValid(Owner) && Owner->ActorHasTag(NolvaSDKTables::RemoteObjectTag))
        EnableActor(Owner);
}

void FNolvaNetworkObject::OnOwnershipReceived()
{
    // The movement synchroniser rebuilds its sender from here once it exists.
    if (UNolvaReplicatorComponent* Replicator = FindReplicator())
        Replicator->OnOwnershipReceived.Broadcast();
}

void FNolvaNetworkObject::OnCullingEnd()
{
    AActor* Owner = Actor.Get();
    if (IsValid(Owner))
        EnableActor(Owner);
}

void FNolvaNetworkObject::OnCulled()
{
    AActor* Owner = Actor.Get();
    if (!IsValid(Owner))
        return;
    DisableActor(Owner);
    DisableActorPhysics(Owner);
}

void FNolvaNetworkObject::SetActorIfUnset(AActor* InActor)
{
    // An actor that has been destroyed counts as unset, so a new one can take its place; a valid
    // one is kept.
    if (!IsValid(Actor.Get()))
        Actor = InActor;
}
