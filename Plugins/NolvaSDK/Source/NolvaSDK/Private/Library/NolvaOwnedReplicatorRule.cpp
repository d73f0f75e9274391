/*
 * Decides whether an actor stands for another member's object, by casting the world context to an
 * actor and asking its replicator component for ownership.
 */
#include "Library/NolvaOwnedReplicatorRule.h"

#include "GameFramework/Actor.h"
#include "Replication/NolvaReplicatorComponent.h"

bool StandsForAnotherMembersObject(const UObject* WorldContextObject)
{
    const AActor* Actor = Cast<AActor>(WorldContextObject);
    return IsValid(Actor) && HasReplicatorNotOwned(*Actor);
}

bool HasReplicatorNotOwned(const AActor& Actor)
{
    const auto* Replicator = Actor.FindComponentByClass<UNolvaReplicatorComponent>();
    return Replicator != nullptr && !Replicator->GetIsOwner();
}
