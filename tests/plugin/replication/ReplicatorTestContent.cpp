/*
 * Builds the actor classes used by the replicator tests at run time and logs what happens to their
 * instances. A class is made on the first call of its function and kept in a static, so later
 * calls return the same one. The Tank's events write to process-wide logs that tests read back,
 * and a probe set as the watcher is bound to a Tank's replicator during its BeginPlay. Nothing
 * here empties the logs or resets the watcher, so both carry over to the next test unless the
 * caller clears them.
 */
#include "ReplicatorTestContent.h"

#include "GameTypesTestContent.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"

void UReplicatorEventProbe::Watch(UNolvaReplicatorComponent* Replicator)
{
    Watched = Replicator->GetOwner();
    // Dynamic delegates find their handler by name through reflection, so a handler bound here
    // also needs its entry in the class registration below.
    Replicator->OnInit.AddDynamic(this, &UReplicatorEventProbe::OnInit);
    Replicator->OnSyncBegin.AddDynamic(this, &UReplicatorEventProbe::OnSyncBegin);
    Replicator->OnSyncEnd.AddDynamic(this, &UReplicatorEventProbe::OnSyncEnd);
    Replicator->OnOwnershipReceived.AddDynamic(this, &UReplicatorEventProbe::OnOwnershipReceived);
    Replicator->OnDestroy.AddDynamic(this, &UReplicatorEventProbe::OnDestroy);
}

void UReplicatorEventProbe::Record(const char* Event)
{
    const AActor* Actor = Watched.Get();
    // Notes whether the actor was hidden at the moment of the event, as in "OnInit hidden=1". An
    // actor that is already gone is written as hidden=0.
    Events.push_back(std::string(Event) + " hidden=" + (Actor != nullptr && Actor->IsHidden() ? "1" : "0"));
}

IMPLEMENT_NOLVA_CLASS(UReplicatorEventProbe, UObject, "/Script/NolvaReplicatorTest",
                      [](auto& C)
                      {
                          C.Function(TEXT("OnInit"), &UReplicatorEventProbe::OnInit, {});
                          C.Function(TEXT("OnSyncBegin"), &UReplicatorEventProbe::OnSyncBegin, {});
                          C.Function(TEXT("OnSyncEnd"), &UReplicatorEventProbe::OnSyncEnd, {});
                          C.Function(TEXT("OnOwnershipReceived"), &UReplicatorEventProbe::OnOwnershipReceived,
                                     {});
                          C.Function(TEXT("OnDestroy"), &UReplicatorEventProbe::OnDestroy, {});
                      })

namespace nolva::plugin::test
{

using nolva::platform::engine::FBlueprintClassBuilder;
using nolva::platform::engine::Param;

const char* TankPath = "/Game/ReplicatorTest/BP_Tank.BP_Tank_C";
const char* RockyPath = "/Game/ReplicatorTest/BP_Rocky.BP_Rocky_C";

UNolvaReplicatorComponent* ReplicatorOf(AActor* Actor)
{
    return Actor != nullptr ? Actor->FindComponentByClass<UNolvaReplicatorComponent>() : nullptr;
}

std::vector<std::string>& TankBeginPlays()
{
    static std::vector<std::string> Log;
    return Log;
}

// Weak pointers let a test see whether a Rocky still exists without the list keeping it alive.
std::vector<TWeakObjectPtr<AActor>>& RockyActors()
{
    static std::vector<TWeakObjectPtr<AActor>> Actors;
    return Actors;
}

// Returns a reference so that a test can assign the probe. The garbage collector does not see this
// raw pointer, so the caller has to keep the probe alive and set it back to null afterwards.
UReplicatorEventProbe*& TankWatcher()
{
    static UReplicatorEventProbe* Probe = nullptr;
    return Probe;
}

std::vector<std::string>& TankNotifies()
{
    static std::vector<std::string> Log;
    return Log;
}

namespace
{

// CPF_Net is the flag that marks a variable as replicated; the other two make it editable and
// visible to Blueprints.
constexpr EPropertyFlags Replicated = CPF_Edit | CPF_BlueprintVisible | CPF_Net;

FString LabelOf(UObject* Tank)
{
    // The variable exists only in the class built at run time, so there is no C++ member to read.
    // The object must be a Tank, as the lookup result is used unchecked.
    FProperty* Label = Tank->GetClass()->FindPropertyByName(FName(TEXT("Label")));
    return *Label->ContainerPtrToValuePtr<FString>(Tank);
}

void RecordBeginPlay(UObject* Self, void*)
{
    auto* Actor = static_cast<AActor*>(Self);
    // The probe is attached before the log entry is written, and it hears only events raised after
    // this point.
    if (TankWatcher() != nullptr)
        TankWatcher()->Watch(ReplicatorOf(Actor));
    TankBeginPlays().push_back(std::string("begin hidden=") + (Actor->IsHidden() ? "1" : "0") +
                               " owner=" + (ReplicatorOf(Actor)->GetIsOwner() ? "1" : "0"));
}

void RecordRocky(UObject* Self, void*) { RockyActors().push_back(static_cast<AActor*>(Self)); }

void RecordLabel(UObject* Self, void*)
{
    TankNotifies().push_back("OnRep_Label " + std::string(TCHAR_TO_UTF8(*LabelOf(Self))));
}

// Logs the label and not the ammo, which shows whether Label already held its new value when the
// notification for Ammo ran.
void RecordAmmo(UObject* Self, void*)
{
    TankNotifies().push_back("OnRep_Ammo " + std::string(TCHAR_TO_UTF8(*LabelOf(Self))));
}

UClass* TankBaseClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_TankBase_C"), AGameTypesActor::StaticClass(),
                                       TEXT("/Game/ReplicatorTest/BP_TankBase.BP_TankBase_C"));
        // Declared on the parent, so a Tank also has a replicated variable that it inherits from
        // another built class.
        Builder.Variable<int32>(TEXT("Armor"), Replicated);
        return Builder.GetClass();
    }();
    return Class;
}

} // namespace

UClass* TankClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Tank_C"), TankBaseClass(), UTF8_TO_TCHAR(TankPath));
        Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
        Builder.Variable<int32>(TEXT("Health"), Replicated);
        Builder.Variable<FString>(TEXT("Label"), Replicated, TEXT("OnRep_Label"));
        Builder.Variable<int32>(TEXT("Ammo"), Replicated, TEXT("OnRep_Ammo"));
        // Passes no flags, unlike its neighbours, and so gives the tests a variable not marked for
        // replication.
        Builder.Variable<int32>(TEXT("Secret"));
        Builder.Event(TEXT("ReceiveBeginPlay"), {}, &RecordBeginPlay);
        Builder.Event(TEXT("OnRep_Label"), {}, &RecordLabel);
        // This notification takes a parameter, while the one for Label takes none, so both
        // signatures are covered.
        Builder.Event(TEXT("OnRep_Ammo"), {Param<int32>(TEXT("Previous"))}, &RecordAmmo);
        return Builder.GetClass();
    }();
    return Class;
}

UClass* ConvoyClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Convoy_C"), AGameTypesParent::StaticClass(),
                                       TEXT("/Game/ReplicatorTest/BP_Convoy.BP_Convoy_C"));
        // The Convoy has its own replicator but derives from a different native class than the
        // Tank.
        Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
        Builder.Variable<float>(TEXT("Speed"), Replicated);
        return Builder.GetClass();
    }();
    return Class;
}

UClass* TrailerClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Trailer_C"), AGameTypesActor::StaticClass(),
                                       TEXT("/Game/ReplicatorTest/BP_Trailer.BP_Trailer_C"));
        // Unlike the Tank and the Convoy, this class adds no replicator of its own; it pairs one
        // replicated variable with one that is not.
        Builder.Variable<int32>(TEXT("Load"), Replicated);
        Builder.Variable<int32>(TEXT("Note"));
        return Builder.GetClass();
    }();
    return Class;
}

UClass* RockyClass()
{
    static UClass* Class = []
    {
        FBlueprintClassBuilder Builder(TEXT("BP_Rocky_C"), AGameTypesActor::StaticClass(),
                                       UTF8_TO_TCHAR(RockyPath));
        Builder.Variable<int32>(TEXT("Health"), Replicated);
        // Stores the actor itself at BeginPlay, so a test can reach a Rocky that it did not spawn
        // directly.
        Builder.Event(TEXT("ReceiveBeginPlay"), {}, &RecordRocky);
        return Builder.GetClass();
    }();
    return Class;
}

} // namespace nolva::plugin::test
