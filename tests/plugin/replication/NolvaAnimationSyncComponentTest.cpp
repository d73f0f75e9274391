// The animation sync component: which variables of an anim instance become sync properties of the
// replicator's group, and that a batch of the owner's group lands in a copy's anim instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Components/SkeletalMeshComponent.h"
#include "Replication/NolvaPropertySyncGroup.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "ReplicatorTestContent.h"
#include "SyncComponentTestContent.h"
#include "client/ingame/sync/PropertyMap.h"
#include "plugin/support/PluginTestWorld.h"

namespace nolva::plugin::test
{
namespace
{

class AnimationSyncTest : public FPluginTestWorld
{
protected:
    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        HeroNotifies().clear();
    }

    AActor* Spawn(UClass* Class, UClass* AnimClass, bool bRemoteCopy = false)
    {
        return SpawnSyncActor(
            World(), Class, bRemoteCopy,
            [AnimClass](AActor* Made)
            {
                if (AnimClass != nullptr)
                    Made->FindComponentByClass<USkeletalMeshComponent>()->SetAnimInstanceClass(AnimClass);
            });
    }
    static std::vector<std::string> NamesOf(AActor* Actor)
    {
        std::vector<std::string> Names;
        for (const auto& Property : ReplicatorOf(Actor)->GetPropertySyncGroup()->GetProperties())
            Names.push_back(Property->GetName());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    template <typename T>
    static T& VariableOf(AActor* Actor, const TCHAR* Name)
    {
        UAnimInstance* Instance = Actor->FindComponentByClass<USkeletalMeshComponent>()->GetAnimInstance();
        return *Instance->GetClass()->FindPropertyByName(FName(Name))->ContainerPtrToValuePtr<T>(Instance);
    }
};

TEST_F(AnimationSyncTest, OnlyTheReplicatedVariablesOfTheBlueprintAnimClassItselfAreRegistered)
{
    struct Case
    {
        const char* Label;
        UClass* AnimClass;
        std::vector<std::string> Names;
    };
    const Case Cases[] = {
        {"own variables", HeroAnimClass(), {"ABP_Hero_C.IsJumping", "ABP_Hero_C.Mood", "ABP_Hero_C.Speed"}},
        {"a child leaves out the parent's", HeroChildAnimClass(), {"ABP_HeroChild_C.Lean"}},
        {"native anim class", USyncTestNativeAnimInstance::StaticClass(), {}},
        {"no anim instance", nullptr, {}},
    };
    for (const Case& Each : Cases)
    {
        SCOPED_TRACE(Each.Label);
        AActor* Actor = Spawn(HeroClass(), Each.AnimClass);
        ASSERT_NE(Actor, nullptr);
        EXPECT_EQ(NamesOf(Actor), Each.Names);
    }
    // "OnRep_Mood" is no function of the actor, so only the jump's notify is kept.
    EXPECT_EQ(
        ReplicatorOf(Spawn(HeroClass(), HeroAnimClass()))->GetPropertySyncGroup()->GetNotifyFunctionCount(),
        1);
}

TEST_F(AnimationSyncTest, AnActorWithoutAReplicatorRegistersNothing)
{
    AActor* Actor = Spawn(MuteClass(), HeroAnimClass());
    ASSERT_NE(Actor, nullptr);
    EXPECT_NE(Actor->FindComponentByClass<USkeletalMeshComponent>()->GetAnimInstance(), nullptr);
    EXPECT_EQ(ReplicatorOf(Actor), nullptr);
}

TEST_F(AnimationSyncTest, TheOwnersAnimVariablesArriveInTheCopysAnimInstance)
{
    AActor* Owner = Spawn(HeroClass(), HeroAnimClass());
    AActor* Copy = Spawn(HeroClass(), HeroAnimClass(), true);
    ASSERT_NE(Owner, nullptr);
    ASSERT_NE(Copy, nullptr);
    VariableOf<float>(Owner, TEXT("Speed")) = 312.5f;
    VariableOf<bool>(Owner, TEXT("IsJumping")) = true;
    VariableOf<int32>(Owner, TEXT("Temp")) = 77;

    nolva::client::ingame::sync::PropertyMap Batch;
    ReplicatorOf(Owner)->GetPropertySyncGroup()->Sync(Batch);
    ReplicatorOf(Copy)->GetPropertySyncGroup()->Apply(Batch);

    EXPECT_FLOAT_EQ(VariableOf<float>(Copy, TEXT("Speed")), 312.5f);
    // Written through its property, the Blueprint bool reads as the C++ bool it is.
    EXPECT_TRUE(VariableOf<bool>(Copy, TEXT("IsJumping")));
    EXPECT_EQ(VariableOf<int32>(Copy, TEXT("Temp")), 0);
    // Looked up and run on the copy actor, once for the batch.
    EXPECT_EQ(HeroNotifies(), std::vector<std::string>{"OnRep_IsJumping BP_Hero_C"});
}

TEST_F(AnimationSyncTest, AGoneAnimInstanceIsNeitherReadNorWritten)
{
    AActor* Owner = Spawn(HeroClass(), HeroAnimClass());
    AActor* Copy = Spawn(HeroClass(), HeroAnimClass(), true);
    ASSERT_NE(Copy, nullptr);
    VariableOf<float>(Owner, TEXT("Speed")) = 4.0f;
    nolva::client::ingame::sync::PropertyMap Batch;
    ReplicatorOf(Owner)->GetPropertySyncGroup()->Sync(Batch);

    // A new anim class replaces the instance the properties were bound to; the collector frees it.
    USkeletalMeshComponent* Mesh = Copy->FindComponentByClass<USkeletalMeshComponent>();
    const TWeakObjectPtr<UAnimInstance> Bound(Mesh->GetAnimInstance());
    Mesh->SetAnimInstanceClass(HeroChildAnimClass());
    CollectGarbage();
    ASSERT_FALSE(Bound.IsValid());
    ReplicatorOf(Copy)->GetPropertySyncGroup()->Apply(Batch);
    EXPECT_FLOAT_EQ(VariableOf<float>(Copy, TEXT("Speed")), 0.0f);
}

} // namespace
} // namespace nolva::plugin::test
