// Switching a remote copy off and on, handing a remote character to an AI controller, and walking the
// reflected properties of an object or an actor with its child actors. Each feature the utilities switch off
// leaves its tag on the actor ("ActorUtil_DisabledVisibility", "ActorUtil_DisabledTick",
// "ActorUtil_DisabledCollision", "ActorUtil_DisabledSimulatePhysics"), and EnableActor turns back on exactly
// the features whose tags it finds: what an actor had off of its own stays off. Every function accepts null
// and does nothing with it. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

class AActor;
class FProperty;
class UObject;

// Hides the actor and switches its tick and collision off, each only when it was on.
void DisableActor(AActor* Actor);
// Switches physics simulation of the root primitive off when it was on.
void DisableActorPhysics(AActor* Actor);
// Undoes what the tags record and removes the tags.
void EnableActor(AActor* Actor);
// A pawn is neither possessed by the local player nor takes input; other actors are left alone.
void DisablePlayerPossession(AActor* Actor);
// A pawn drops its controller and is possessed by a new one of APawn's default AI controller class.
void MakeRemoteCharacter(AActor* Actor);

// Return false to stop the walk.
using FNolvaPropertyVisitor = TFunction<bool(UObject* Object, FProperty* Property)>;
// The class's own properties first, then (with bIncludeSuper) each base class's in turn; deprecated ones
// left out.
void ForEachProperty(UObject* Object, bool bIncludeSuper, FNolvaPropertyVisitor Visitor);
// ForEachProperty on the actor, then the same on the child actor of each child-actor component, recursively;
// a false from the visitor stops only the walk of the actor at hand.
void ForEachPropertyWithChildActors(AActor* Actor, bool bIncludeSuper, FNolvaPropertyVisitor Visitor);
