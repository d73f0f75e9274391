/*
 * Switches off an actor's visibility, tick, collision and root physics, and later restores them.
 * The actor's own tags record what was on, so no other state is kept. DisableActor and
 * DisableActorPhysics are separate steps, while EnableActor undoes both. Other helpers set up pawn
 * possession and walk an object's reflected properties.
 */
#include "Replication/NolvaActorUtilities.h"

#include "Components/ChildActorComponent.h"
#include "Components/PrimitiveComponent.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "NolvaSDKTables.h"
#include "UObject/UnrealType.h"

using namespace NolvaSDKTables;

namespace
{

// Null when the actor has no root or the root is a plain scene component. Actor must not be null.
UPrimitiveComponent* RootPrimitive(AActor* Actor)
{
    return Cast<UPrimitiveComponent>(Actor->GetRootComponent());
}

// Removes every copy of the tag; true when there was one.
bool TakeTag(AActor* Actor, FName Tag)
{
    if (!Actor->ActorHasTag(Tag))
        return false;
    Actor->Tags.Remove(Tag);
    return true;
}

} // namespace

// Tags only what it changes: an actor that was already hidden but ticking gets the tick tag alone,
// so EnableActor leaves it hidden. A second call finds everything off and adds no tags.
void DisableActor(AActor* Actor)
{
    if (!IsValid(Actor))
        return;
    if (!Actor->IsHidden())
    {
        Actor->SetActorHiddenInGame(true);
        Actor->Tags.Add(DisabledVisibilityTag);
    }
    if (Actor->IsActorTickEnabled())
    {
        Actor->SetActorTickEnabled(false);
        Actor->Tags.Add(DisabledTickTag);
    }
    if (Actor->GetActorEnableCollision())
    {
        Actor->SetActorEnableCollision(false);
        Actor->Tags.Add(DisabledCollisionTag);
    }
}

void DisableActorPhysics(AActor* Actor)
{
    if (!IsValid(Actor))
        return;
    UPrimitiveComponent* Root = RootPrimitive(Actor);
    if (Root == nullptr)
        return;
    // The second argument asks for the body the root is welded to, if there is one.
    const FBodyInstance* Body = Root->GetBodyInstance(NAME_None, true, INDEX_NONE);
    if (Body != nullptr && Body->bSimulatePhysics)
    {
        Root->SetSimulatePhysics(false);
        Actor->Tags.Add(DisabledSimulatePhysicsTag);
    }
}

void EnableActor(AActor* Actor)
{
    if (!IsValid(Actor))
        return;
    if (TakeTag(Actor, DisabledVisibilityTag))
        Actor->SetActorHiddenInGame(false);
    if (TakeTag(Actor, DisabledTickTag))
        Actor->SetActorTickEnabled(true);
    if (TakeTag(Actor, DisabledCollisionTag))
        Actor->SetActorEnableCollision(true);
    // Comes after collision is restored, so the actor's collision is on again when simulation
    // starts.
    if (TakeTag(Actor, DisabledSimulatePhysicsTag))
        if (UPrimitiveComponent* Root = RootPrimitive(Actor))
            Root->SetSimulatePhysics(true);
}

void DisablePlayerPossession(AActor* Actor)
{
    auto* Pawn = Cast<APawn>(Actor);
    if (Pawn == nullptr)
        return;
    Pawn->AutoPossessPlayer = EAutoReceiveInput::Disabled;
    Pawn->AutoReceiveInput = EAutoReceiveInput::Disabled;
}

// Gives the pawn a fresh controller of the class that the base APawn uses by default, in place of
// any AI controller class set on the pawn's own class.
void MakeRemoteCharacter(AActor* Actor)
{
    auto* Pawn = Cast<APawn>(Actor);
    if (Pawn == nullptr)
        return;
    // SpawnDefaultController does nothing while the pawn still has a controller, so the old one
    // goes first.
    if (AController* Controller = Pawn->Controller)
        Controller->Destroy(false, true);
    Pawn->AutoPossessAI = EAutoPossessAI::Spawned;
    Pawn->AIControllerClass = GetMutableDefault<APawn>()->AIControllerClass;
    Pawn->SpawnDefaultController();
}

// Visits properties until the visitor returns false. Without bIncludeSuper only those declared by
// the object's own class are seen; deprecated and interface properties are skipped.
void ForEachProperty(UObject* Object, bool bIncludeSuper, FNolvaPropertyVisitor Visitor)
{
    if (Object == nullptr || !Visitor)
        return;
    for (TFieldIterator<FProperty> It(
             Object->GetClass(),
             bIncludeSuper ? EFieldIteratorFlags::IncludeSuper : EFieldIteratorFlags::ExcludeSuper,
             EFieldIteratorFlags::ExcludeDeprecated, EFieldIteratorFlags::ExcludeInterfaces);
         It; ++It)
    {
        if (!Visitor(Object, *It))
            return;
    }
}

// Recurses through child actors at any depth. A visitor's false ends the walk of the current
// actor's properties only; its child actors are still visited.
void ForEachPropertyWithChildActors(AActor* Actor, bool bIncludeSuper, FNolvaPropertyVisitor Visitor)
{
    if (Actor == nullptr)
        return;
    ForEachProperty(Actor, bIncludeSuper, Visitor);
    // A copy: a visitor may make or destroy components.
    const TArray<UActorComponent*> Components = Actor->GetComponents().Array();
    for (UActorComponent* Component : Components)
    {
        auto* ChildComponent = Cast<UChildActorComponent>(Component);
        if (ChildComponent == nullptr)
            continue;
        if (AActor* Child = ChildComponent->GetChildActor())
            ForEachPropertyWithChildActors(Child, bIncludeSuper, Visitor);
    }
}
