/*
 * Builds two character classes at run time and spawns actors of the second. A builder adds the
 * components, then the events, with the begin-play report coming from ReportBeginPlay in the
 * shared content, and returns the finished class. The accessors keep that class in a static local,
 * so registering the content comes down to calling both of them once before their types are
 * needed.
 */
#include "plugin/content/MovementContent.h"

#include "Containers/StringConv.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Character.h"
#include "Replication/NolvaMovementSynchronizer.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/NolvaTransformSyncComponent.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "plugin/content/TestContent.h"

namespace nolva::plugin::test::content
{

const char* RpcRunnerPath = "/Game/NolvaTest/BP_RpcRunner.BP_RpcRunner_C";
const char* GliderPath = "/Game/NolvaTest/BP_Glider.BP_Glider_C";

namespace
{

using nolva::platform::engine::FBlueprintClassBuilder;

UClass* BuildRpcRunner()
{
    FBlueprintClassBuilder Builder(TEXT("BP_RpcRunner_C"), ACharacter::StaticClass(),
                                   UTF8_TO_TCHAR(RpcRunnerPath));
    Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    Builder.Component<UNolvaMovementSynchronizer>(TEXT("Movement"));
    // The stand-in's builder keeps no component defaults; the construction script runs before play begins,
    // on the owner's runner and on every copy alike, as the Blueprint's default would.
    Builder.Event(TEXT("UserConstructionScript"), {},
                  [](UObject* Self, void*)
                  {
                      const auto* Runner = Cast<AActor>(Self);
                      // A null Self, or one that is not an actor, leaves Runner null and the event
                      // does nothing; so does a runner without the component.
                      if (auto* Movement =
                              Runner ? Runner->FindComponentByClass<UNolvaMovementSynchronizer>() : nullptr)
                          Movement->MovementSyncType = EMovementSyncType::RPC;
                  });
    ReportBeginPlay(Builder);
    return Builder.GetClass();
}

UClass* BuildGlider()
{
    FBlueprintClassBuilder Builder(TEXT("BP_Glider_C"), ACharacter::StaticClass(), UTF8_TO_TCHAR(GliderPath));
    Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    Builder.Component<UNolvaTransformSyncComponent>(TEXT("TransformSync"));
    ReportBeginPlay(Builder);
    return Builder.GetClass();
}

} // namespace

UClass* RpcRunnerClass()
{
    // The initialiser runs on the first call alone, so later calls return the same class pointer.
    static UClass* Class = BuildRpcRunner();
    return Class;
}

UClass* GliderClass()
{
    static UClass* Class = BuildGlider();
    return Class;
}

void RegisterMovementContent()
{
    (void)RpcRunnerClass();
    (void)GliderClass();
}

// Leaves bPassOnLeave at its default of false, so a glider's replica is deleted when its owner's
// connection closes.
AActor* SpawnGlider(UWorld* World, int32_t Channel) { return SpawnInRoom(GliderClass(), World, Channel); }

} // namespace nolva::plugin::test::content
