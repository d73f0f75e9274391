/*
 * Spawns the actor that stands for a remote object and pairs it with a network object.
 * CreateInstance makes the actor first and gets the network object from its replicator;
 * CreateDeferredInstance makes the network object alone, and CompleteInstance adds the actor
 * later. The replicator is reached through the callbacks of FNolvaReplicatorSeam, each checked for
 * being set before it is used. The actor starts out hidden and without collision.
 */
#include "Replication/NolvaActorSpawner.h"

#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaActorUtilities.h"
#include "Replication/NolvaReplicatorSeam.h"

FNolvaActorSpawner::FNolvaActorSpawner(int32 InTypeId, UGameInstance* InGameInstance, UClass* InActorClass,
                                       int32 InChannelId)
    : TypeId(InTypeId), GameInstance(InGameInstance), ActorClass(InActorClass), ChannelId(InChannelId)
{
}

// Gives a new spawner for the same type, game instance and class; this one keeps its channel.
std::shared_ptr<FNolvaActorSpawner> FNolvaActorSpawner::ForChannel(int32 InChannelId) const
{
    return std::make_shared<FNolvaActorSpawner>(TypeId, GameInstance.Get(), ActorClass, InChannelId);
}

// Returns null when the game instance is gone, its world is not valid, no class is set or the
// engine refuses the spawn.
AActor* FNolvaActorSpawner::SpawnRemoteActor()
{
    UGameInstance* Instance = GameInstance.Get();
    UWorld* World = Instance != nullptr ? Instance->GetWorld() : nullptr;
    if (!IsValid(World) || ActorClass == nullptr)
        return nullptr;
    const FTransform Transform(FQuat::Identity, FVector::ZeroVector, FVector::OneVector);
    FActorSpawnParameters Parameters;
    // Copies start at the origin, where others may already stand, so overlap must not block the
    // spawn.
    Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    Parameters.TransformScaleMethod = ESpawnActorScaleMethod::MultiplyWithRoot;
    // Holds back construction and begin play until FinishSpawning, which leaves room to tag and
    // configure the actor first.
    Parameters.bDeferConstruction = true;
    AActor* Actor = World->SpawnActor(ActorClass, &Transform, Parameters);
    if (Actor == nullptr)
        return nullptr;
    // Before FinishSpawning: the replicator's begin play finds the tag and does not take the copy for a
    // local actor.
    Actor->Tags.Add(NolvaSDKTables::RemoteObjectTag);
    // A pawn acts on AutoPossessPlayer while spawning finishes, so it has to be cleared before
    // that.
    DisablePlayerPossession(Actor);
    DisableActor(Actor);
    // The copy's room: its owner's member, procedures and end are looked up on this channel.
    FNolvaReplicatorSeam& Seam = FNolvaReplicatorSeam::Get();
    if (UActorComponent* Replicator = Seam.FindReplicator ? Seam.FindReplicator(Actor) : nullptr;
        Replicator != nullptr && Seam.SetChannelId)
        Seam.SetChannelId(Replicator, ChannelId);
    Actor->FinishSpawning(Transform, false, nullptr, ESpawnActorScaleMethod::OverrideRootScale);
    // The root may come from the Blueprint's construction, which FinishSpawning runs, so its
    // physics is examined only now.
    DisableActorPhysics(Actor);
    return Actor;
}

FNolvaActorSpawner::FNetworkObjectPtr FNolvaActorSpawner::CreateInstance()
{
    AActor* Actor = SpawnRemoteActor();
    if (Actor == nullptr)
        return nullptr;
    FNolvaReplicatorSeam& Seam = FNolvaReplicatorSeam::Get();
    UActorComponent* Replicator = Seam.FindReplicator ? Seam.FindReplicator(Actor) : nullptr;
    // Stays null when there is no replicator, no callback or the callback gives nothing; each case
    // ends with the actor destroyed.
    FNetworkObjectPtr Object;
    if (Replicator != nullptr && Seam.CreateRemoteNetworkObject)
        Object = Seam.CreateRemoteNetworkObject(Replicator);
    // A copy nothing will ever switch on or remove is not left in the world.
    if (!Object && IsValid(Actor))
        Actor->Destroy();
    return Object;
}

FNolvaActorSpawner::FNetworkObjectPtr FNolvaActorSpawner::CreateDeferredInstance()
{
    FNolvaReplicatorSeam& Seam = FNolvaReplicatorSeam::Get();
    return Seam.CreateDeferredNetworkObject ? Seam.CreateDeferredNetworkObject(TypeId) : nullptr;
}

// When the spawn fails, Object is left without an actor and the caller gets no result to check.
void FNolvaActorSpawner::CompleteInstance(FNetworkObjectPtr Object)
{
    if (!Object)
        return;
    AActor* Actor = SpawnRemoteActor();
    if (Actor == nullptr)
        return;
    FNolvaReplicatorSeam& Seam = FNolvaReplicatorSeam::Get();
    UActorComponent* Replicator = Seam.FindReplicator ? Seam.FindReplicator(Actor) : nullptr;
    if (Replicator == nullptr || !Seam.SetActorIfUnset || !Seam.SetNetworkObject)
    {
        Actor->Destroy();
        return;
    }
    // The actor and the network object are handed over on both sides before InitializeFromReplica
    // runs.
    Seam.SetActorIfUnset(Object, Actor);
    Seam.SetNetworkObject(Replicator, Object);
    Object->InitializeFromReplica();
}
