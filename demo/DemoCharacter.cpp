/*
 * Assembles the demo character's class at run time and carries its happenings to the game.
 * DemoCharacterClass builds the class once; on each spawned character the logic component's
 * BeginPlay then binds the replicator and, on the own copy, the listener. Those callbacks,
 * together with the OnRep_Laps and Greet events, end in the one shared DemoCharacterEvents object,
 * whose unset handlers are skipped. Variables and parameters are reached by name through
 * reflection, so the strings used in the accessors must match those given to the builder.
 */
#include "demo/DemoCharacter.h"

#include "GameFramework/Actor.h"
#include "GameFramework/Character.h"
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaMovementSynchronizer.h"
#include "Replication/NolvaNotificationListener.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"

// Without an owner or a replicator nothing is bound, and the character stays silent apart from
// EndPlay. Past that test Character is known to be non-null.
void UNolvaDemoCharacterLogic::BeginPlay()
{
    UActorComponent::BeginPlay();
    AActor* Character = GetOwner();
    UNolvaReplicatorComponent* Replicator = nolva::demo::ReplicatorOf(Character);
    if (Replicator == nullptr)
        return;
    if (nolva::demo::IsRemoteCopy(Character))
        Replicator->ChannelId = nolva::demo::DemoCharacterEvents().ChannelId;
    Replicator->OnSyncBegin.AddDynamic(this, &UNolvaDemoCharacterLogic::OnSyncBegin);
    // Bound before the listener's own begin play, which copies what is bound at that moment.
    UNolvaNotificationListener* Listener = Character->FindComponentByClass<UNolvaNotificationListener>();
    if (Listener == nullptr || nolva::demo::IsRemoteCopy(Character))
        return;
    // Copies the value as it stands now. On the own character nothing here sets the replicator's
    // channel, so it must be in place before begin play.
    Listener->ChannelId = Replicator->ChannelId;
    Listener->NolvaRoomJoinNotificationArrived.AddDynamic(this, &UNolvaDemoCharacterLogic::OnMemberJoined);
    Listener->NolvaRoomLeaveNotificationArrived.AddDynamic(this, &UNolvaDemoCharacterLogic::OnMemberLeft);
}

// The channel argument is dropped; the flag true tells the game that the member joined, where
// OnMemberLeft passes false.
void UNolvaDemoCharacterLogic::OnMemberJoined(int32, const FNolvaRoomMember& roomMember)
{
    if (const auto& Changed = nolva::demo::DemoCharacterEvents().MemberChanged)
        Changed(roomMember, true);
}

void UNolvaDemoCharacterLogic::OnMemberLeft(int32, const FNolvaRoomMember& roomMember)
{
    if (const auto& Changed = nolva::demo::DemoCharacterEvents().MemberChanged)
        Changed(roomMember, false);
}

void UNolvaDemoCharacterLogic::OnSyncBegin()
{
    AActor* Character = GetOwner();
    // The name must equal the "Greet" event that DemoCharacterClass adds. It is registered before
    // SyncBegan runs, so the game's handler finds the procedure already in place.
    UNolvaBlueprintFunctionLibrary::RegisterNolvaRpc(Character, Character, TEXT("Greet"));
    if (const auto& Began = nolva::demo::DemoCharacterEvents().SyncBegan)
        Began(Character);
}

// Tells the game first, before the base class ends the component, and does so for own and remote
// copies alike. The reason is not passed on.
void UNolvaDemoCharacterLogic::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
    if (const auto& Ended = nolva::demo::DemoCharacterEvents().Ended)
        Ended(GetOwner());
    UActorComponent::EndPlay(EndPlayReason);
}

// Dynamic delegates look up their target by function name, so each function bound with AddDynamic
// in BeginPlay needs its entry here, with the parameter names in the order of the signature.
IMPLEMENT_NOLVA_CLASS(
    UNolvaDemoCharacterLogic, UActorComponent, "/Script/NolvaDemo",
    [](auto& C)
    {
        using L = UNolvaDemoCharacterLogic;
        C.Function(TEXT("OnSyncBegin"), &L::OnSyncBegin, {});
        C.Function(TEXT("OnMemberJoined"), &L::OnMemberJoined, {TEXT("channelId"), TEXT("roomMember")});
        C.Function(TEXT("OnMemberLeft"), &L::OnMemberLeft, {TEXT("channelId"), TEXT("roomMember")});
    })

namespace nolva::demo
{

using platform::engine::FBlueprintClassBuilder;
using platform::engine::Param;

const char* DemoCharacterPath = "/Game/Demo/BP_DemoCharacter.BP_DemoCharacter_C";

// Created on first use and shared by the whole process, so every character reports to the same
// handlers. They are looked up at each event, and replacing one takes effect from the next event
// on.
FDemoCharacterEvents& DemoCharacterEvents()
{
    static FDemoCharacterEvents Events;
    return Events;
}

namespace
{

constexpr EPropertyFlags Replicated = CPF_Edit | CPF_BlueprintVisible | CPF_Net;

// Gives a pointer into the actor itself, or null if its class has no such variable. T is not
// checked against the property, so it must be the type given to Builder.Variable. The const_cast
// lets the const getters share this with the setters.
template <class T>
T* VariableOf(const AActor* Character, const TCHAR* Name)
{
    FProperty* Property = Character->GetClass()->FindPropertyByName(FName(Name));
    return Property != nullptr ? Property->ContainerPtrToValuePtr<T>(const_cast<AActor*>(Character))
                               : nullptr;
}

// Searches the function's own properties for the name and returns a reference into Parms, valid
// only as long as that block is.
template <class T>
const T& ParameterOf(UObject* Self, const TCHAR* Function, const TCHAR* Name, void* Parms)
{
    UFunction* Found = Self->FindFunction(FName(Function));
    for (TFieldIterator<FProperty> It(Found); It; ++It)
    {
        if (It->GetFName() == FName(Name))
            return *It->ContainerPtrToValuePtr<T>(Parms);
    }
    LowLevelFatalError(TEXT("a demo character function without its parameter"));
    // Only gives the function something to return after the fatal error above.
    static T None;
    return None;
}

// The notify carries no value; the handler reads the new count with LapsOf.
void OnRepLaps(UObject* Self, void*)
{
    if (const auto& Replicated = DemoCharacterEvents().LapsReplicated)
        Replicated(static_cast<AActor*>(Self));
}

void Greet(UObject* Self, void* Parms)
{
    const auto& Greeted = DemoCharacterEvents().Greeted;
    if (!Greeted)
        return;
    // The three names repeat those declared for Greet in DemoCharacterClass. The text, position
    // and context are references into the call's parameters, so a handler that wants them later
    // has to copy them.
    Greeted(static_cast<AActor*>(Self), ParameterOf<FString>(Self, TEXT("Greet"), TEXT("Text"), Parms),
            ParameterOf<FVector>(Self, TEXT("Greet"), TEXT("Where"), Parms),
            ParameterOf<FNolvaRpcContext>(Self, TEXT("Greet"), TEXT("context"), Parms));
}

} // namespace

UClass* DemoCharacterClass()
{
    // The lambda runs on the first call only; later calls return the same class, so all demo
    // characters share it.
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_DemoCharacter_C"), ACharacter::StaticClass(),
                                       UTF8_TO_TCHAR(DemoCharacterPath));
        // In this order: the movement's and the logic's begin play find the replicator, and the logic binds
        // the listener before the listener's begin play takes its bindings.
        Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
        Builder.Component<UNolvaMovementSynchronizer>(TEXT("Movement"));
        Builder.Component<UNolvaDemoCharacterLogic>(TEXT("Logic"));
        Builder.Component<UNolvaNotificationListener>(TEXT("Listener"));
        // The third argument names the notify, which must match the OnRep_Laps event added below.
        // Tint has none, so its changes raise no event for the game.
        Builder.Variable<int32>(TEXT("Laps"), Replicated, TEXT("OnRep_Laps"));
        Builder.Variable<FString>(TEXT("Tint"), Replicated);
        Builder.Event(TEXT("OnRep_Laps"), {}, &OnRepLaps);
        Builder.Event(TEXT("Greet"),
                      {Param<FString>(TEXT("Text")), Param<FVector>(TEXT("Where")),
                       Param<FNolvaRpcContext>(TEXT("context"))},
                      &Greet);
        return Builder.GetClass();
    }();
    return Class;
}

UNolvaReplicatorComponent* ReplicatorOf(const AActor* Character)
{
    return Character != nullptr ? Character->FindComponentByClass<UNolvaReplicatorComponent>() : nullptr;
}

// A null character counts as not remote.
bool IsRemoteCopy(const AActor* Character)
{
    return Character != nullptr && Character->Tags.Contains(NolvaSDKTables::RemoteObjectTag);
}

// The character must not be null. A class without the variable reads as 0, the same as a character
// with no laps yet.
int32 LapsOf(const AActor* Character)
{
    const int32* Laps = VariableOf<int32>(Character, TEXT("Laps"));
    return Laps != nullptr ? *Laps : 0;
}

// Expects a character of DemoCharacterClass. It writes the value in place, so setting Laps here
// does not itself call OnRepLaps on this copy; SetTint works the same way.
void SetLaps(AActor* Character, int32 Laps) { *VariableOf<int32>(Character, TEXT("Laps")) = Laps; }

void SetTint(AActor* Character, const FString& Tint) { *VariableOf<FString>(Character, TEXT("Tint")) = Tint; }

FString TintOf(const AActor* Character)
{
    const FString* Tint = VariableOf<FString>(Character, TEXT("Tint"));
    return Tint != nullptr ? *Tint : FString();
}

} // namespace nolva::demo
