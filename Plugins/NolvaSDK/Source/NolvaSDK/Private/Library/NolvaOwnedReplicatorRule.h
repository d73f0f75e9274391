// The rule that keeps an actor standing for another member's object from opening connections or joining
// rooms: the functions that connect or join ask it first, before they look for the facade.
#pragma once

class UObject;
class AActor;

// True when the world context is an actor whose replicator component says it is not the owner. False for
// a context that is no actor, a gone actor, and an actor without a replicator.
bool StandsForAnotherMembersObject(const UObject* WorldContextObject);

// The replicator's part of the rule, for an actor that is valid: whether it has a replicator component that
// is not the owner (a remote copy before its network object exists counts as not owned).
bool HasReplicatorNotOwned(const AActor& Actor);
