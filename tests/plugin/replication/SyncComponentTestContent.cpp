/*
 * Builds the fake Blueprint classes that the transform and animation sync tests spawn, and spawns
 * them. Two private builders assemble the actor classes from a parent, a path and a set of
 * components, while the Animation Blueprints are declared variable by variable. Each public class
 * function keeps its result in a function-local static, so a class is built on first use and
 * shared afterwards. An actor and an anim class meet only through names: the jump event on the
 * mesh actors carries the notify name that the anim variable declares, and its calls collect in
 * one shared log.
 */
#include "SyncComponentTestContent.h"

#include "Components/SkeletalMeshComponent.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameTypesTestContent.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaAnimationSyncComponent.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/NolvaTransformSyncComponent.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(USyncTestNativeAnimInstance, UAnimInstance, "/Script/NolvaSyncTest",
                      [](auto& C)
                      {
                          // These are the same flags the Blueprint variables below are given, so
                          // the flags alone do not tell this native variable from theirs.
                          C.Property(TEXT("Speed"), &USyncTestNativeAnimInstance::Speed,
                                     CPF_Edit | CPF_BlueprintVisible | CPF_Net);
                      })

namespace nolva::plugin::test
{

using nolva::platform::engine::FBlueprintClassBuilder;

namespace
{

constexpr EPropertyFlags Replicated = CPF_Edit | CPF_BlueprintVisible | CPF_Net;

// The event is declared without parameters, so the second argument is ignored. The entry ends with
// the class name, for example "OnRep_IsJumping BP_Hero_C", because BP_Hero_C and BP_Mute_C share
// this handler and the log.
void RecordJump(UObject* Self, void*)
{
    HeroNotifies().push_back("OnRep_IsJumping " + std::string(TCHAR_TO_UTF8(*Self->GetClass()->GetName())));
}

UClass* MeshActorClass(const TCHAR* Name, const TCHAR* Path, bool bWithReplicator)
{
    FBlueprintClassBuilder Builder(Name, AGameTypesActor::StaticClass(), Path);
    if (bWithReplicator)
        Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    Builder.Component<USkeletalMeshComponent>(TEXT("Mesh"));
    Builder.Component<UNolvaAnimationSyncComponent>(TEXT("AnimSync"));
    // The name must stay equal to the notify that HeroAnimClass() gives "IsJumping"; the function
    // sits on the actor, not on the anim class.
    Builder.Event(TEXT("OnRep_IsJumping"), {}, &RecordJump);
    return Builder.GetClass();
}

// The parent is the only structural difference between these classes, and it decides what root
// component the transform sync finds.
UClass* TransformActorClass(const TCHAR* Name, UClass* Parent, const TCHAR* Path)
{
    FBlueprintClassBuilder Builder(Name, Parent, Path);
    Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    Builder.Component<UNolvaTransformSyncComponent>(TEXT("TransformSync"));
    return Builder.GetClass();
}

} // namespace

// One log for the whole process. Nothing here empties it, so a test that counts entries has to
// clear it first.
std::vector<std::string>& HeroNotifies()
{
    static std::vector<std::string> Log;
    return Log;
}

// The static keeps repeated calls from building a second class at the same path; the other class
// functions rely on the same pattern.
UClass* GliderClass()
{
    static UClass* Class = TransformActorClass(TEXT("BP_Glider_C"), AGameTypesActor::StaticClass(),
                                               TEXT("/Game/SyncTest/BP_Glider.BP_Glider_C"));
    return Class;
}

UClass* GhostClass()
{
    static UClass* Class = TransformActorClass(TEXT("BP_Ghost_C"), AActor::StaticClass(),
                                               TEXT("/Game/SyncTest/BP_Ghost.BP_Ghost_C"));
    return Class;
}

UClass* RunnerClass()
{
    static UClass* Class = TransformActorClass(TEXT("BP_Runner_C"), ACharacter::StaticClass(),
                                               TEXT("/Game/SyncTest/BP_Runner.BP_Runner_C"));
    return Class;
}

UClass* HeroClass()
{
    static UClass* Class = MeshActorClass(TEXT("BP_Hero_C"), TEXT("/Game/SyncTest/BP_Hero.BP_Hero_C"), true);
    return Class;
}

UClass* MuteClass()
{
    static UClass* Class = MeshActorClass(TEXT("BP_Mute_C"), TEXT("/Game/SyncTest/BP_Mute.BP_Mute_C"), false);
    return Class;
}

UClass* HeroAnimClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("ABP_Hero_C"), UAnimInstance::StaticClass(),
                                       TEXT("/Game/SyncTest/ABP_Hero.ABP_Hero_C"));
        Builder.Variable<float>(TEXT("Speed"), Replicated);
        Builder.BoolVariable(TEXT("IsJumping"), Replicated, TEXT("OnRep_IsJumping"));
        // No flags are passed, so this variable lacks CPF_Net, unlike its neighbours.
        Builder.Variable<int32>(TEXT("Temp"));
        Builder.Variable<FString>(TEXT("Mood"), Replicated, TEXT("OnRep_Mood"));
        return Builder.GetClass();
    }();
    return Class;
}

UClass* HeroChildAnimClass()
{
    static UClass* Class = []
    {
        // Calling HeroAnimClass() here makes sure the parent exists before the child is built,
        // whichever a test asks for first.
        FBlueprintClassBuilder Builder(TEXT("ABP_HeroChild_C"), HeroAnimClass(),
                                       TEXT("/Game/SyncTest/ABP_HeroChild.ABP_HeroChild_C"));
        Builder.Variable<float>(TEXT("Lean"), Replicated);
        return Builder.GetClass();
    }();
    return Class;
}

// Construction is deferred so that the tag and Prepare's changes are in place before the
// components start. Returns null, without calling Prepare, when the world does not spawn the
// actor.
AActor* SpawnSyncActor(UWorld* World, UClass* Class, bool bRemoteCopy,
                       const std::function<void(AActor*)>& Prepare)
{
    FActorSpawnParameters Parameters;
    Parameters.bDeferConstruction = true;
    AActor* Actor = World->SpawnActor<AActor>(Class, Parameters);
    if (Actor == nullptr)
        return nullptr;
    // Added before Prepare runs, so Prepare already sees a remote copy as one, and before
    // FinishSpawning, after which the tag could come too late for the replicator.
    if (bRemoteCopy)
        Actor->Tags.Add(NolvaSDKTables::RemoteObjectTag);
    if (Prepare)
        Prepare(Actor);
    Actor->FinishSpawning(FTransform(), true);
    return Actor;
}

} // namespace nolva::plugin::test
