/*
 * Registers the replicated variables of the owner's animation Blueprint with the replicator's
 * property sync group. BeginPlay looks up the replicator and the skeletal mesh on the owner, then
 * calls SyncProperties once. The sync group and the animation instance must exist by then, or
 * nothing is registered.
 */
#include "Replication/NolvaAnimationSyncComponent.h"

#include "Animation/AnimInstance.h"
#include "Components/SkeletalMeshComponent.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "GameFramework/Actor.h"
#include "Replication/NolvaActorUtilities.h"
#include "Replication/NolvaPropertySyncGroup.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/UESyncPropertyUtils.h"

UNolvaAnimationSyncComponent::UNolvaAnimationSyncComponent() { PrimaryComponentTick.bCanEverTick = false; }

void UNolvaAnimationSyncComponent::BeginPlay()
{
    UActorComponent::BeginPlay();
    if (AActor* Owner = GetOwner())
    {
        // Both lookups take the first component of the class, so with several skeletal meshes only
        // one is served.
        Replicator = Owner->FindComponentByClass<UNolvaReplicatorComponent>();
        SkeletalMesh = Owner->FindComponentByClass<USkeletalMeshComponent>();
    }
    SyncProperties();
}

void UNolvaAnimationSyncComponent::SyncProperties()
{
    AActor* Owner = GetOwner();
    const UNolvaReplicatorComponent* FoundReplicator = Replicator.Get();
    const USkeletalMeshComponent* Mesh = SkeletalMesh.Get();
    if (Owner == nullptr || FoundReplicator == nullptr || Mesh == nullptr)
        return;
    UAnimInstance* AnimInstance = Mesh->GetAnimInstance();
    const std::shared_ptr<FNolvaPropertySyncGroup> Group = FoundReplicator->GetPropertySyncGroup();
    // Native animation classes are left out; only a class generated from a Blueprint goes on.
    if (AnimInstance == nullptr || !Group ||
        Cast<UBlueprintGeneratedClass>(AnimInstance->GetClass()) == nullptr)
        return;
    // False limits the walk to variables declared in this animation class; a replicated variable
    // of its parent class is not registered.
    ForEachProperty(AnimInstance, false,
                    [&](UObject* Object, FProperty* Property)
                    {
                        // True here means go on to the next property; false would end the walk.
                        if (!Property->HasAnyPropertyFlags(CPF_Net))
                            return true;
                        // A variable with a notify function also passes that function's name and
                        // the owning actor.
                        if (Property->HasAnyPropertyFlags(CPF_RepNotify))
                            UESyncPropertyUtils::AddUESyncProperty(Property, Object, Group,
                                                                   Property->RepNotifyFunc, Owner);
                        else
                            UESyncPropertyUtils::AddUESyncProperty(Property, Object, Group);
                        return true;
                    });
}
