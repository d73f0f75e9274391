// The replicator tests' content: fake Blueprint tanks over a native actor with a physics root. BP_Tank_C
// derives from BP_TankBase_C (replicated "Armor") and adds the replicator component and the replicated
// "Health", "Label" (notify "OnRep_Label", no parameters) and "Ammo" (notify "OnRep_Ammo", one parameter),
// and the local "Secret". A probe records the replicator's events with the watched actor's visibility.
#pragma once

#include <string>
#include <vector>

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UNolvaReplicatorComponent;

UCLASS()
class UReplicatorEventProbe : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnInit() { Record("OnInit"); }
    UFUNCTION()
    void OnSyncBegin() { Record("OnSyncBegin"); }
    UFUNCTION()
    void OnSyncEnd() { Record("OnSyncEnd"); }
    UFUNCTION()
    void OnOwnershipReceived() { Record("OnOwnershipReceived"); }
    UFUNCTION()
    void OnDestroy() { Record("OnDestroy"); }

    // Binds every event of the replicator to this probe.
    void Watch(UNolvaReplicatorComponent* Replicator);

    // "<event> hidden=<0|1>", the owner's visibility when the event ran.
    std::vector<std::string> Events;

private:
    void Record(const char* Event);
    TWeakObjectPtr<AActor> Watched;
};

namespace nolva::plugin::test
{

UClass* TankClass();
extern const char* TankPath;
// A listed class without a replicator; each begin play adds the actor to RockyActors.
UClass* RockyClass();
std::vector<TWeakObjectPtr<AActor>>& RockyActors();
extern const char* RockyPath;

// "BP_Convoy_C" over AGameTypesParent, not listed: the replicator and the replicated "Speed"; its child
// actor is "BP_Trailer_C" (replicated "Load", local "Note") while AGameTypesParent::ChildClass() says so.
UClass* ConvoyClass();
UClass* TrailerClass();

// The replicator of an actor, or null.
UNolvaReplicatorComponent* ReplicatorOf(AActor* Actor);

// When set, each tank's begin play binds the replicator's events to it, as Blueprint content would.
UReplicatorEventProbe*& TankWatcher();
// Per tank begin play: "begin hidden=<0|1> owner=<GetIsOwner>".
std::vector<std::string>& TankBeginPlays();
// The calls of "OnRep_Label" and "OnRep_Ammo", each with the tank's Label at the time.
std::vector<std::string>& TankNotifies();

} // namespace nolva::plugin::test
