/*
 * Holds a table of functions through which spawners reach the replicator component without
 * depending on its class.
 */
#include "Replication/NolvaReplicatorSeam.h"

#include "Components/ActorComponent.h"
#include "GameFramework/Actor.h"
#include "UObject/UObjectGlobals.h"

FNolvaReplicatorSeam& FNolvaReplicatorSeam::Get()
{
    // Built on first use, so it is ready even when another file's static initialiser fills it.
    static FNolvaReplicatorSeam Seam{
        &FNolvaReplicatorSeam::FindReplicatorByClassPath, nullptr, nullptr, nullptr, nullptr, nullptr};
    return Seam;
}

UActorComponent* FNolvaReplicatorSeam::FindReplicatorByClassPath(AActor* Actor)
{
    if (!IsValid(Actor))
        return nullptr;
    UClass* ReplicatorClass = LoadObject<UClass>(nullptr, TEXT("/Script/NolvaSDK.NolvaReplicatorComponent"));
    return ReplicatorClass != nullptr ? Actor->FindComponentByClass(ReplicatorClass) : nullptr;
}
