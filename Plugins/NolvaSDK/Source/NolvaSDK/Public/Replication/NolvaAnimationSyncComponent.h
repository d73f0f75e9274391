// Makes the replicated variables of an actor's Animation Blueprint follow its owner. At BeginPlay every
// variable that the anim instance's own Blueprint class declares and marks replicated becomes a sync
// property of the replicator's property sync group (named "<anim class>.<variable>"), with its notify
// function looked up on the owner actor; inherited variables and native anim classes register nothing.
// Without a replicator, a skeletal mesh or an anim instance nothing is registered and nothing reported.
// The properties stay bound to the anim instance of BeginPlay and hold it weakly: once it is gone they keep
// their last value and write nothing. No tick. Game thread only.
#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include "NolvaAnimationSyncComponent.generated.h"

class UNolvaReplicatorComponent;
class USkeletalMeshComponent;

UCLASS()
class UNolvaAnimationSyncComponent : public UActorComponent
{
    GENERATED_BODY()

public:
    UNolvaAnimationSyncComponent();

    void BeginPlay() override;

private:
    void SyncProperties();

    TWeakObjectPtr<UNolvaReplicatorComponent> Replicator;
    TWeakObjectPtr<USkeletalMeshComponent> SkeletalMesh;
};
