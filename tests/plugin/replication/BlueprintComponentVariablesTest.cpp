// Which replicated variables of an actor's Blueprint components the replicator gathers: those of the
// components that the classes from the actor's own up to the one adding the replicator declare, ahead of
// the actor's own variables; a component variable's notify is kept only when the actor has the function.
#include <string>
#include <vector>

#include "Components/ChildActorComponent.h"
#include "Components/SceneComponent.h"
#include "Replication/NolvaPropertySyncGroup.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"
#include "plugin/support/PluginTestWorld.h"

namespace nolva::plugin::test
{
namespace
{

using nolva::platform::engine::FBlueprintClassBuilder;

constexpr EPropertyFlags Replicated = CPF_Edit | CPF_BlueprintVisible | CPF_Net;

void Nothing(UObject*, void*) {}

// A Blueprint component class with one replicated variable (and its notify) and one that is not.
UClass* ComponentClass(const TCHAR* Name, UClass* Parent, const TCHAR* Path, const TCHAR* Variable,
                       const TCHAR* Notify)
{
    FBlueprintClassBuilder Builder(Name, Parent, Path);
    Builder.Variable<int32>(Variable, Replicated, Notify);
    Builder.Variable<int32>(TEXT("Dust"));
    Builder.Event(Notify, {}, &Nothing);
    return Builder.GetClass();
}

UClass* SignClass()
{
    static UClass* Class =
        ComponentClass(TEXT("BP_Sign_C"), UActorComponent::StaticClass(),
                       TEXT("/Game/HallTest/BP_Sign.BP_Sign_C"), TEXT("Glow"), TEXT("OnRep_Glow"));
    return Class;
}

UClass* CrestClass()
{
    static UClass* Class =
        ComponentClass(TEXT("BP_Crest_C"), USceneComponent::StaticClass(),
                       TEXT("/Game/HallTest/BP_Crest.BP_Crest_C"), TEXT("Rank"), TEXT("OnRep_Rank"));
    return Class;
}

UClass* PlaqueClass()
{
    static UClass* Class =
        ComponentClass(TEXT("BP_Plaque_C"), UActorComponent::StaticClass(),
                       TEXT("/Game/HallTest/BP_Plaque.BP_Plaque_C"), TEXT("Shine"), TEXT("OnRep_Shine"));
    return Class;
}

// BP_HallBase_C (the sign, "Roof") <- BP_Hall_C (the replicator, the crest, "Walls") <- BP_GrandHall_C (the
// plaque, "Tower", and a function "OnRep_Shine" of its own).
UClass* HallBaseClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_HallBase_C"), AActor::StaticClass(),
                                       TEXT("/Game/HallTest/BP_HallBase.BP_HallBase_C"));
        Builder.Component(TEXT("Sign"), SignClass());
        Builder.Variable<int32>(TEXT("Roof"), Replicated);
        return Builder.GetClass();
    }();
    return Class;
}

UClass* HallClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Hall_C"), HallBaseClass(),
                                       TEXT("/Game/HallTest/BP_Hall.BP_Hall_C"));
        Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
        Builder.Component(TEXT("Crest"), CrestClass());
        Builder.Variable<int32>(TEXT("Walls"), Replicated);
        return Builder.GetClass();
    }();
    return Class;
}

UClass* GrandHallClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_GrandHall_C"), HallClass(),
                                       TEXT("/Game/HallTest/BP_GrandHall.BP_GrandHall_C"));
        Builder.Component(TEXT("Plaque"), PlaqueClass());
        Builder.Variable<int32>(TEXT("Tower"), Replicated);
        Builder.Event(TEXT("OnRep_Shine"), {}, &Nothing);
        return Builder.GetClass();
    }();
    return Class;
}

// BP_Yard_C: the replicator, the components "Left" and "Right" of BP_Post_C ("Height") and the child-actor
// components "Front" and "Back", whose construction script gives both the class BP_Car_C ("Load").
UClass* PostClass()
{
    static UClass* Class =
        ComponentClass(TEXT("BP_Post_C"), UActorComponent::StaticClass(),
                       TEXT("/Game/HallTest/BP_Post.BP_Post_C"), TEXT("Height"), TEXT("OnRep_Height"));
    return Class;
}

UClass* CarClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Car_C"), AActor::StaticClass(),
                                       TEXT("/Game/HallTest/BP_Car.BP_Car_C"));
        Builder.Variable<int32>(TEXT("Load"), Replicated);
        return Builder.GetClass();
    }();
    return Class;
}

UClass* YardClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Yard_C"), AActor::StaticClass(),
                                       TEXT("/Game/HallTest/BP_Yard.BP_Yard_C"));
        Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
        Builder.Component(TEXT("Left"), PostClass());
        Builder.Component(TEXT("Right"), PostClass());
        Builder.Component<UChildActorComponent>(TEXT("Front"));
        Builder.Component<UChildActorComponent>(TEXT("Back"));
        Builder.Event(TEXT("UserConstructionScript"), {},
                      [](UObject* Self, void*)
                      {
                          for (UActorComponent* Component : Cast<AActor>(Self)->GetComponents())
                              if (auto* Child = Cast<UChildActorComponent>(Component))
                                  Child->SetChildActorClass(CarClass());
                      });
        return Builder.GetClass();
    }();
    return Class;
}

// The object a yard's path names: "Left", "Right" (components) or "Front", "Back" (child actors).
UObject* PartOf(AActor* Yard, const TCHAR* Name)
{
    UObject* Part = CastField<FObjectProperty>(YardClass()->FindPropertyByName(FName(Name)))
                        ->GetObjectPropertyValue_InContainer(Yard);
    if (auto* Child = Cast<UChildActorComponent>(Part))
        return Child->GetChildActor();
    return Part;
}

int32& IntOf(UObject* Object, const TCHAR* Name)
{
    return *Object->GetClass()->FindPropertyByName(FName(Name))->ContainerPtrToValuePtr<int32>(Object);
}

class BlueprintComponentVariablesTest : public FPluginTestWorld
{
protected:
    void SetUp() override
    {
        (void)GrandHallClass();
        (void)YardClass();
        FPluginTestWorld::SetUp();
    }
    static std::vector<std::string> NamesOf(const UNolvaReplicatorComponent* Replicator)
    {
        std::vector<std::string> Names;
        for (const auto& Property : Replicator->GetPropertySyncGroup()->GetProperties())
            Names.push_back(Property->GetName());
        return Names;
    }
};

// In the order of the gathering: the components' variables by class chain from the actor's class up to the
// replicator's, then the actor's own, each named by the class of its object; the sign of the class above
// the replicator's and "Roof" are left out.
TEST_F(BlueprintComponentVariablesTest, ComponentsOfTheClassesUpToTheReplicatorsComeFirst)
{
    const struct Case
    {
        const char* Label;
        UClass* Class;
        std::vector<std::string> Names;
        int32 Notifies;
    } Cases[] = {
        {"the class adding the replicator", HallClass(), {"BP_Crest_C.Rank", "BP_Hall_C.Walls"}, 0},
        {"a Blueprint below it",
         GrandHallClass(),
         {"BP_Plaque_C.Shine", "BP_Crest_C.Rank", "BP_GrandHall_C.Tower", "BP_GrandHall_C.Walls"},
         1},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Label);
        AActor* Hall = World()->SpawnActor(C.Class);
        ASSERT_NE(Hall, nullptr);
        const auto* Replicator = Hall->FindComponentByClass<UNolvaReplicatorComponent>();
        ASSERT_NE(Replicator, nullptr);
        EXPECT_EQ(NamesOf(Replicator), C.Names);
        // Only "OnRep_Shine" is a function of an actor; the components' own functions do not count.
        EXPECT_EQ(Replicator->GetPropertySyncGroup()->GetNotifyFunctionCount(), C.Notifies);
    }
}

// Two components, or two child actors, of one class: the first keeps the plain name, the second is "#2",
// so each one's value travels under an id of its own and lands in the same part of the copy.
TEST_F(BlueprintComponentVariablesTest, PartsOfOneClassTravelUnderIdsOfTheirOwn)
{
    AActor* Yard = World()->SpawnActor(YardClass());
    AActor* Copy = World()->SpawnActor(YardClass());
    ASSERT_NE(Yard, nullptr);
    ASSERT_NE(Copy, nullptr);
    const auto* Replicator = Yard->FindComponentByClass<UNolvaReplicatorComponent>();
    EXPECT_EQ(NamesOf(Replicator), (std::vector<std::string>{"BP_Post_C.Height", "BP_Post_C#2.Height",
                                                             "BP_Car_C.Load", "BP_Car_C#2.Load"}));
    const struct Part
    {
        const TCHAR* Name;
        const TCHAR* Variable;
        int32 Value;
    } Parts[] = {
        {TEXT("Left"), TEXT("Height"), 1},
        {TEXT("Right"), TEXT("Height"), 2},
        {TEXT("Front"), TEXT("Load"), 3},
        {TEXT("Back"), TEXT("Load"), 4},
    };
    for (const Part& P : Parts)
        IntOf(PartOf(Yard, P.Name), P.Variable) = P.Value;

    nolva::client::ingame::sync::PropertyMap Batch;
    Replicator->GetPropertySyncGroup()->Sync(Batch);
    EXPECT_EQ(Batch.size(), 4u);
    EXPECT_TRUE(
        Copy->FindComponentByClass<UNolvaReplicatorComponent>()->GetPropertySyncGroup()->Apply(Batch));
    for (const Part& P : Parts)
    {
        SCOPED_TRACE(TCHAR_TO_UTF8(P.Name));
        EXPECT_EQ(IntOf(PartOf(Copy, P.Name), P.Variable), P.Value);
    }
}

} // namespace
} // namespace nolva::plugin::test
