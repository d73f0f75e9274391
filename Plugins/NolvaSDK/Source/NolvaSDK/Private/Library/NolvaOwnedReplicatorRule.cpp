#include "Library/NolvaOwnedReplicatorRule.h"

#include "GameFramework/Actor.h"

bool StandsForAnotherMembersObject(const UObject* WorldContextObject)
{
    const AActor* Actor = Cast<AActor>(WorldContextObject);
    return IsValid(Actor) && HasReplicatorNotOwned(*Actor);
}

bool HasReplicatorNotOwned(const AActor&) { return false; }
