// The test content's actors that follow their owner's motion by other means than the runner's: a runner
// whose movement synchroniser uses the procedures transport and a glider with the transform sync component.
// Registered by RegisterContent(), listed in DefaultGameNolvaTypes.ini as 5 and 6.
#pragma once

#include <cstdint>

class AActor;
class UClass;
class UWorld;

namespace nolva::plugin::test::content
{

// "BP_RpcRunner_C": a character with the replicator "Replicator" and the movement synchroniser "Movement",
// which its Blueprint sets to the procedures transport ("Move", "MoveDirect", "RequestRPC").
extern const char* RpcRunnerPath;
UClass* RpcRunnerClass();

// "BP_Glider_C": a character with the replicator "Replicator" and the transform sync component
// "TransformSync", so its copies take the owner's movement mode as well and turn about the capsule.
extern const char* GliderPath;
UClass* GliderClass();

void RegisterMovementContent();

AActor* SpawnGlider(UWorld* World, int32_t Channel);

} // namespace nolva::plugin::test::content
