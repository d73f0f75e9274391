/*
 * Builds in code the classes a garage Blueprint would provide: an actor with two badges, a child
 * tanker, an animated mesh and the replication components. It also lets tests read and write their
 * variables as text. The classes are built on first use and kept in function statics. Reading and
 * writing both go through Resolve, which turns a path such as Badge.Score into an object and a
 * property. Notify functions and begin-play report to shared hooks that a test fills in.
 */
#include "plugin/content/GarageContent.h"

#include "Animation/AnimInstance.h"
#include "Components/ChildActorComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Containers/StringConv.h"
#include "GameFramework/Actor.h"
#include "Replication/NolvaAnimationSyncComponent.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"
#include "plugin/content/TestContent.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nolva::plugin::test::content
{

// The ending _C is Unreal's mark for the class generated from a Blueprint asset, as opposed to the
// asset itself.
const char* GaragePath = "/Game/NolvaTest/BP_Garage.BP_Garage_C";

namespace
{

using nolva::platform::engine::FBlueprintClassBuilder;

// CPF_Net is what marks a property as replicated; a variable built without these flags, such as
// Temp, stays local.
constexpr EPropertyFlags Replicated = CPF_Edit | CPF_BlueprintVisible | CPF_Net;

// The garage an object of its content belongs to: itself, or the owner of its badge, child actor or anim
// instance.
AActor* GarageOf(UObject* Object)
{
    // The cast gives null for a component or anim instance, which the branches below replace with
    // its actor. A tanker is an actor but no garage, so its owner is returned. The result can be
    // null.
    AActor* Actor = Cast<AActor>(Object);
    if (auto* Component = Cast<UActorComponent>(Object))
        Actor = Component->GetOwner();
    else if (auto* Anim = Cast<UAnimInstance>(Object))
        Actor = Anim->GetOwningActor();
    else if (Actor != nullptr && !IsGarage(Actor))
        Actor = Actor->GetOwner();
    return Actor;
}

// A notify function that reports where it ran.
void Notify(FBlueprintClassBuilder& Builder, const char* Function)
{
    // The lambda keeps the pointer and not the text, so Function must live as long as the class;
    // the callers pass literals. The converted name lasts only for this call.
    Builder.Event(UTF8_TO_TCHAR(Function), {},
                  [Function](UObject* Self, void*)
                  {
                      if (GarageHooks().Notified)
                          GarageHooks().Notified(GarageOf(Self), Self, Function);
                  });
}

// The garage's Badge and Spare are both of this class, so a notify function has to look at the
// object, not the class, to tell them apart.
UClass* BadgeClass()
{
    // C++ runs the initialiser of a function static once, so later calls return the same class and
    // do not build it again.
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Badge_C"), UActorComponent::StaticClass(),
                                       TEXT("/Game/NolvaTest/BP_Badge.BP_Badge_C"));
        // The last argument names the function for a changed value, so it must match the name
        // given to Notify below.
        Builder.Variable<int32>(TEXT("Score"), Replicated, TEXT("OnRep_Score"));
        Builder.Variable<int32>(TEXT("Stars"), Replicated, TEXT("OnRep_Stars"));
        Notify(Builder, "OnRep_Score");
        Notify(Builder, "OnRep_Stars");
        return Builder.GetClass();
    }();
    return Class;
}

UClass* TankerClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Tanker_C"), AActor::StaticClass(),
                                       TEXT("/Game/NolvaTest/BP_Tanker.BP_Tanker_C"));
        // The tanker's only variable, reached from the garage by the path Child.Fuel.
        Builder.Variable<float>(TEXT("Fuel"), Replicated, TEXT("OnRep_Fuel"));
        Notify(Builder, "OnRep_Fuel");
        return Builder.GetClass();
    }();
    return Class;
}

UClass* GarageAnimClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("ABP_Garage_C"), UAnimInstance::StaticClass(),
                                       TEXT("/Game/NolvaTest/ABP_Garage.ABP_Garage_C"));
        // Three cases side by side: Speed replicates without a notify function, IsJumping
        // replicates with one, and Temp does not replicate.
        Builder.Variable<float>(TEXT("Speed"), Replicated);
        Builder.BoolVariable(TEXT("IsJumping"), Replicated, TEXT("OnRep_IsJumping"));
        Builder.Variable<float>(TEXT("Temp"));
        Notify(Builder, "OnRep_IsJumping");
        return Builder.GetClass();
    }();
    return Class;
}

// GarageClass runs this to initialise its static, so nothing here may call GarageClass or IsGarage
// while building: entering that initialiser again is undefined. The lambdas may, as they run
// later.
UClass* BuildGarage()
{
    FBlueprintClassBuilder Builder(TEXT("BP_Garage_C"), AActor::StaticClass(), UTF8_TO_TCHAR(GaragePath));
    Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    Builder.Variable<int32>(TEXT("Bays"), Replicated);
    // Resolve finds the two badges by these names, so they must match the first part of the listed
    // paths.
    Builder.Component(TEXT("Badge"), BadgeClass());
    Builder.Component(TEXT("Spare"), BadgeClass());
    Builder.Component<UChildActorComponent>(TEXT("Child"));
    Builder.Component<USkeletalMeshComponent>(TEXT("Mesh"));
    Builder.Component<UNolvaAnimationSyncComponent>(TEXT("AnimSync"));
    // The classes a Blueprint would set on its component templates; both components remake their object.
    Builder.Event(TEXT("UserConstructionScript"), {},
                  [](UObject* Self, void*)
                  {
                      auto* Garage = Cast<AActor>(Self);
                      Garage->FindComponentByClass<UChildActorComponent>()->SetChildActorClass(TankerClass());
                      Garage->FindComponentByClass<USkeletalMeshComponent>()->SetAnimInstanceClass(
                          GarageAnimClass());
                  });
    // Begin-play is reported through the racer's hooks, not the garage's own.
    Builder.Event(TEXT("ReceiveBeginPlay"), {},
                  [](UObject* Self, void*)
                  {
                      if (RacerHooks().BeginPlay)
                          RacerHooks().BeginPlay(Cast<AActor>(Self));
                  });
    // No variable of the garage itself names these functions. They share the names used by the
    // badge, tanker and anim instance, and a hook can tell from the object it receives whether a
    // call ran on the garage instead.
    Notify(Builder, "OnRep_Score");
    Notify(Builder, "OnRep_Fuel");
    Notify(Builder, "OnRep_IsJumping");
    return Builder.GetClass();
}

// Owns neither pointer. Both are null when a path names nothing.
struct FVariable
{
    UObject* Holder = nullptr;
    FProperty* Property = nullptr;
};

// The object and property a listed path names; nothing for another path or actor.
FVariable Resolve(const AActor* Garage, const std::string& Path)
{
    // Only listed paths are accepted: Spare.Stars is turned down although the Spare badge has that
    // variable.
    const auto& Listed = GarageVariables();
    if (!IsGarage(Garage) || std::find(Listed.begin(), Listed.end(), Path) == Listed.end())
        return {};
    // One function serves reading and writing, so the const is dropped here; GarageVariable only
    // reads through the result.
    auto* Self = const_cast<AActor*>(Garage);
    // Badge.Score has its dot at 5, giving the holder Badge and the name Score. Bays has no dot,
    // so the head is empty and the garage itself is the holder.
    const size_t Dot = Path.find('.');
    const std::string Head = Dot == std::string::npos ? "" : Path.substr(0, Dot);
    UObject* Holder = nullptr;
    if (Head.empty())
        Holder = Self;
    else if (Head == "Badge" || Head == "Spare")
        Holder =
            CastField<FObjectProperty>(GarageClass()->FindPropertyByName(FName(UTF8_TO_TCHAR(Head.c_str()))))
                ->GetObjectPropertyValue_InContainer(Self);
    else if (Head == "Child")
        Holder = Self->FindComponentByClass<UChildActorComponent>()->GetChildActor();
    else if (Head == "Anim")
        Holder = Self->FindComponentByClass<USkeletalMeshComponent>()->GetAnimInstance();
    // The child actor or anim instance may be absent or on its way out; such a path then resolves
    // to nothing.
    if (!IsValid(Holder))
        return {};
    const std::string Name = Dot == std::string::npos ? Path : Path.substr(Dot + 1);
    return {Holder, Holder->GetClass()->FindPropertyByName(FName(UTF8_TO_TCHAR(Name.c_str())))};
}

} // namespace

UClass* GarageClass()
{
    static UClass* Class = BuildGarage();
    return Class;
}

const std::vector<std::string>& GarageVariables()
{
    // A new variable has to be added here before it can be read or written by path.
    static const std::vector<std::string> Paths = {"Bays",        "Badge.Score",   "Badge.Stars",
                                                   "Spare.Score", "Child.Fuel",    "Anim.Speed",
                                                   "Anim.Temp",   "Anim.IsJumping"};
    return Paths;
}

bool IsGarage(const AActor* Actor) { return Actor != nullptr && Actor->IsA(GarageClass()); }

std::optional<std::string> GarageVariable(const AActor* Garage, const std::string& Path)
{
    const FVariable Found = Resolve(Garage, Path);
    // CastField gives null for a null property, so an unresolved path falls through all three
    // tests to the empty result.
    if (auto* Number = CastField<FIntProperty>(Found.Property))
        return std::to_string(Number->GetPropertyValue_InContainer(Found.Holder));
    if (auto* Real = CastField<FFloatProperty>(Found.Property))
    {
        char Text[32];
        // Six significant digits without trailing zeros: 0.5 gives 0.5, 100 gives 100 and 1234567
        // gives 1.23457e+06. Expected texts have to be written the same way.
        std::snprintf(Text, sizeof Text, "%g",
                      static_cast<double>(Real->GetPropertyValue_InContainer(Found.Holder)));
        return std::string(Text);
    }
    if (auto* Flag = CastField<FBoolProperty>(Found.Property))
        return std::string(Flag->GetPropertyValue_InContainer(Found.Holder) ? "true" : "false");
    return std::nullopt;
}

// Returns false and leaves the variable unchanged if the path is unknown or the text does not fit
// the type. It calls no notify function itself.
bool SetGarageVariable(AActor* Garage, const std::string& Path, const std::string& Value)
{
    const FVariable Found = Resolve(Garage, Path);
    // Empty text has to be caught here: the number parsers would stop at its terminator, pass the
    // end check and store 0.
    if (Found.Property == nullptr || Value.empty())
        return false;
    if (auto* Flag = CastField<FBoolProperty>(Found.Property))
    {
        if (Value != "true" && Value != "false")
            return false;
        Flag->SetPropertyValue_InContainer(Found.Holder, Value == "true");
        return true;
    }
    // The parsers set errno on overflow but do not clear it on success, so an old value would make
    // good text fail.
    errno = 0;
    char* End = nullptr;
    if (auto* Real = CastField<FFloatProperty>(Found.Property))
    {
        const float Parsed = std::strtof(Value.c_str(), &End);
        // 12x stops at the x and 1e99 sets errno. The texts nan and inf parse without an error, so
        // they need the finite test.
        if (*End != '\0' || errno != 0 || !std::isfinite(Parsed))
            return false;
        Real->SetPropertyValue_InContainer(Found.Holder, Parsed);
        return true;
    }
    auto* Number = CastField<FIntProperty>(Found.Property);
    const long long Parsed = std::strtoll(Value.c_str(), &End, 10);
    // The range is checked before the cast: 3000000000 fits a long long but is above INT32_MAX,
    // 2147483647.
    if (Number == nullptr || *End != '\0' || errno != 0 || Parsed < INT32_MIN || Parsed > INT32_MAX)
        return false;
    Number->SetPropertyValue_InContainer(Found.Holder, static_cast<int32>(Parsed));
    return true;
}

// The name alone cannot tell the two badges apart, so the answer for both badge functions is the
// path below Badge. An unknown function gives an empty string.
std::string NotifiedVariable(const std::string& Function)
{
    if (Function == "OnRep_Score")
        return "Badge.Score";
    if (Function == "OnRep_Stars")
        return "Badge.Stars";
    if (Function == "OnRep_Fuel")
        return "Child.Fuel";
    if (Function == "OnRep_IsJumping")
        return "Anim.IsJumping";
    return "";
}

FGarageHooks& GarageHooks()
{
    // One set of hooks for the whole process: a hook stays in place until it is replaced or
    // cleared.
    static FGarageHooks Hooks;
    return Hooks;
}

AActor* SpawnGarage(UWorld* World, int32_t Channel) { return SpawnInRoom(GarageClass(), World, Channel); }

// Called for its effect of building the class ahead of the first spawn; the cast marks the result
// as dropped on purpose.
void RegisterGarageContent() { (void)GarageClass(); }

} // namespace nolva::plugin::test::content
