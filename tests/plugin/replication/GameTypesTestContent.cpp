/*
 * Builds actor classes in two layers: native ones whose constructors set the physics, possession
 * and child actor defaults, and Blueprint classes made over them at run time. The class getters
 * build through Build on first use and then return the same class. Build hooks RecordBeginPlay to
 * the begin play event, which appends to two logs that live for the whole process. A test
 * therefore clears both logs before it counts entries.
 */
#include "GameTypesTestContent.h"

#include "GameFramework/Controller.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"

AGameTypesActor::AGameTypesActor()
{
    Body = CreateDefaultSubobject<UPrimitiveComponent>(FName(TEXT("Body")));
    // Physics starts on so that switching it off is observable.
    Body->SetSimulatePhysics(true);
    RootComponent = Body;
}

AGameTypesPawn::AGameTypesPawn()
{
    Body = CreateDefaultSubobject<UPrimitiveComponent>(FName(TEXT("Body")));
    RootComponent = Body;
    // With these two settings the first local player takes the pawn unless they are disabled
    // before begin play.
    AutoPossessPlayer = EAutoReceiveInput::Player0;
    AutoReceiveInput = EAutoReceiveInput::Player0;
}

AGameTypesParent::AGameTypesParent()
{
    Child = CreateDefaultSubobject<UChildActorComponent>(FName(TEXT("Child")));
    // The class is read once, here, so ChildClass() must be set before the actor is spawned.
    Child->SetChildActorClass(ChildClass());
}

// Returns a reference so that a test can assign the class; it stays set for later spawns until
// assigned again.
UClass*& AGameTypesParent::ChildClass()
{
    static UClass* Class = nullptr;
    return Class;
}

IMPLEMENT_NOLVA_CLASS(AGameTypesActor, AActor, "/Script/NolvaGameTypesTest",
                      [](auto& C)
                      {
                          // Property walks report these in registration order, Body before
                          // NativeCount.
                          C.Property(TEXT("Body"), &AGameTypesActor::Body);
                          C.Property(TEXT("NativeCount"), &AGameTypesActor::NativeCount);
                      })
IMPLEMENT_NOLVA_CLASS(AGameTypesPawn, APawn, "/Script/NolvaGameTypesTest",
                      [](auto& C) { C.Property(TEXT("Body"), &AGameTypesPawn::Body); })
IMPLEMENT_NOLVA_CLASS(AGameTypesParent, AActor, "/Script/NolvaGameTypesTest",
                      [](auto& C) { C.Property(TEXT("Child"), &AGameTypesParent::Child); })
IMPLEMENT_NOLVA_CLASS(UGameTypesReplicator, UActorComponent, "/Script/NolvaGameTypesTest")
IMPLEMENT_NOLVA_CLASS(AGameTypesController, AController, "/Script/NolvaGameTypesTest")

namespace nolva::plugin::test
{

using nolva::platform::engine::FBlueprintClassBuilder;

const char* CratePath = "/Game/GameTypesTest/BP_Crate.BP_Crate_C";
const char* RockPath = "/Game/GameTypesTest/BP_Rock.BP_Rock_C";
const char* WalkerPath = "/Game/GameTypesTest/BP_Walker.BP_Walker_C";

std::vector<std::string>& BeginPlays()
{
    static std::vector<std::string> Log;
    return Log;
}

std::vector<TWeakObjectPtr<AActor>>& BegunActors()
{
    static std::vector<TWeakObjectPtr<AActor>> Actors;
    return Actors;
}

namespace
{

// The static_cast is unchecked: it holds because Build is only given actor classes as parents.
void RecordBeginPlay(UObject* Self, void*)
{
    auto* Actor = static_cast<AActor*>(Self);
    std::string Tags;
    // Tags are joined by commas without a leading one: A and B give "A,B", no tags give an empty
    // string.
    for (const FName& Tag : Actor->Tags)
        Tags += (Tags.empty() ? "" : ",") + std::string(TCHAR_TO_UTF8(*Tag.ToString()));
    auto* Pawn = Cast<APawn>(Actor);
    // Both logs grow together, so an index means the same begin play in each. The weak pointer
    // lets a test see that the actor was destroyed.
    BegunActors().push_back(Actor);
    // The bools print as 0 or 1; an actor that is no pawn reports possessed=0.
    BeginPlays().push_back("begin " + std::string(TCHAR_TO_UTF8(*Actor->GetName())) + " tags=" + Tags +
                           " hidden=" + std::to_string(Actor->IsHidden()) +
                           " tick=" + std::to_string(Actor->IsActorTickEnabled()) +
                           " collision=" + std::to_string(Actor->GetActorEnableCollision()) + " possessed=" +
                           std::to_string(Pawn != nullptr && Pawn->GetController() != nullptr));
}

UClass* Build(const TCHAR* Name, UClass* Parent, const char* Path, bool bReplicator)
{
    FBlueprintClassBuilder Builder(Name, Parent, UTF8_TO_TCHAR(Path));
    Builder.Variable<int32>(TEXT("Score"), CPF_Edit | CPF_BlueprintVisible | CPF_Net);
    Builder.Variable<FString>(TEXT("Label"));
    // Deprecated on purpose: the property walks have to leave it out.
    Builder.Variable<int32>(TEXT("Old"), CPF_Deprecated);
    if (bReplicator)
        Builder.Component<UGameTypesReplicator>(TEXT("Replicator"));
    Builder.Event(TEXT("ReceiveBeginPlay"), {}, &RecordBeginPlay);
    return Builder.GetClass();
}

} // namespace

UClass* CrateClass()
{
    // The static keeps one class per path, so tests can compare class pointers.
    static UClass* Class = Build(TEXT("BP_Crate_C"), AGameTypesActor::StaticClass(), CratePath, true);
    return Class;
}

UClass* RockClass()
{
    static UClass* Class = Build(TEXT("BP_Rock_C"), AGameTypesActor::StaticClass(), RockPath, false);
    return Class;
}

UClass* WalkerClass()
{
    static UClass* Class = Build(TEXT("BP_Walker_C"), AGameTypesPawn::StaticClass(), WalkerPath, true);
    return Class;
}

} // namespace nolva::plugin::test
