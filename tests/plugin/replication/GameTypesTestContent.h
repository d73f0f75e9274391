// The content the game-types, spawner and actor-utility tests share: native actors with a primitive root
// (simulating physics), a pawn the local player would possess, an actor with a child actor, a stand-in for
// the replicator component, and fake Blueprint classes over them. Each Blueprint records, in its
// "ReceiveBeginPlay", the state its actor begins play in.
#pragma once

#include <string>
#include <vector>

#include "Components/ActorComponent.h"
#include "Components/ChildActorComponent.h"
#include "Components/PrimitiveComponent.h"
#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "UObject/WeakObjectPtrTemplates.h"

UCLASS()
class AGameTypesActor : public AActor
{
    GENERATED_BODY()
public:
    AGameTypesActor();
    UPrimitiveComponent* Body = nullptr;
    int32 NativeCount = 0;
};

UCLASS()
class AGameTypesPawn : public APawn
{
    GENERATED_BODY()
public:
    AGameTypesPawn();
    UPrimitiveComponent* Body = nullptr;
};

// Its child actor is of ChildClass() at construction.
UCLASS()
class AGameTypesParent : public AActor
{
    GENERATED_BODY()
public:
    AGameTypesParent();
    static UClass*& ChildClass();
    UChildActorComponent* Child = nullptr;
};

UCLASS()
class UGameTypesReplicator : public UActorComponent
{
    GENERATED_BODY()
};

UCLASS()
class AGameTypesController : public AController
{
    GENERATED_BODY()
};

namespace nolva::plugin::test
{

// "/Game/GameTypesTest/BP_Crate.BP_Crate_C": over AGameTypesActor, with a replicator component, the
// variables Score (net), Label, Old (deprecated).
UClass* CrateClass();
// "/Game/GameTypesTest/BP_Rock.BP_Rock_C": over AGameTypesActor, without a replicator.
UClass* RockClass();
// "/Game/GameTypesTest/BP_Walker.BP_Walker_C": over AGameTypesPawn, with a replicator.
UClass* WalkerClass();
extern const char* CratePath;
extern const char* RockPath;
extern const char* WalkerPath;

// "begin <name> tags=<tags> hidden=<0|1> tick=<0|1> collision=<0|1> possessed=<0|1>", one per begin play.
std::vector<std::string>& BeginPlays();
// The actors of those begin plays, in the same order.
std::vector<TWeakObjectPtr<AActor>>& BegunActors();

} // namespace nolva::plugin::test
