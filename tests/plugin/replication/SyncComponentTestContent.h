// The transform and animation sync tests' content: fake Blueprint classes over the game-types actor (a
// physics primitive root) or a bare actor (no root), and Animation Blueprints with replicated variables.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Animation/AnimInstance.h"
#include "CoreMinimal.h"
#include "GameFramework/Actor.h"

class UWorld;

// A native anim class: its replicated variable is no Blueprint variable.
UCLASS()
class USyncTestNativeAnimInstance : public UAnimInstance
{
    GENERATED_BODY()
public:
    float Speed = 0.0f;
};

namespace nolva::plugin::test
{

// "BP_Glider_C": replicator and "TransformSync" over the game-types actor.
UClass* GliderClass();
// "BP_Ghost_C": replicator and "TransformSync" over a bare actor.
UClass* GhostClass();
// "BP_Runner_C": replicator and "TransformSync" over a character.
UClass* RunnerClass();
// "BP_Hero_C": replicator, "Mesh" (skeletal) and "AnimSync" over the game-types actor; its
// "OnRep_IsJumping" appends to HeroNotifies. "BP_Mute_C": the same without the replicator.
UClass* HeroClass();
UClass* MuteClass();
// "ABP_Hero_C": "Speed" (float, replicated), "IsJumping" (bool, replicated, notify "OnRep_IsJumping"),
// "Temp" (int32, local), "Mood" (string, replicated, notify "OnRep_Mood", which no actor has).
// "ABP_HeroChild_C" over it adds the replicated "Lean".
UClass* HeroAnimClass();
UClass* HeroChildAnimClass();
std::vector<std::string>& HeroNotifies();

// A deferred spawn finished after Prepare (which may set the mesh's anim class); a copy carries the
// remote-object tag, so its replicator is no owner.
AActor* SpawnSyncActor(UWorld* World, UClass* Class, bool bRemoteCopy,
                       const std::function<void(AActor*)>& Prepare = {});

} // namespace nolva::plugin::test
