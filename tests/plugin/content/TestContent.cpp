/*
 * Builds the racer and runner classes, spawns actors of them into a room, and lets a test read and
 * write a racer's variables as text. The class accessors build on first use, and the spawn
 * functions share SpawnInRoom, which sets the replicator up between the two halves of a deferred
 * spawn. What happens to an actor later comes back through the one RacerHooks() object, which the
 * event bodies consult at the moment they run. Variable access goes through the class's properties
 * by name, since the variables have no C++ members to use.
 */
#include "plugin/content/TestContent.h"

#include "plugin/content/MovementContent.h"

#include "Components/SceneComponent.h"
#include "Containers/StringConv.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "Records/NolvaRpcContext.h"
#include "Replication/NolvaActorSpawner.h"
#include "Replication/NolvaMovementSynchronizer.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/NolvaReplicatorGameTypes.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"
#include "plugin/content/GarageContent.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef NOLVA_TEST_CONTENT_DIR
#error "NOLVA_TEST_CONTENT_DIR must name the folder of the two-process test content"
#endif

namespace nolva::plugin::test::content
{

const char* RacerPath = "/Game/NolvaTest/BP_Racer.BP_Racer_C";
const char* RunnerPath = "/Game/NolvaTest/BP_Runner.BP_Runner_C";

namespace
{

// The count lives on the actor (a variable that is not replicated), so it goes with it.
const TCHAR* const NotifyCount = TEXT("LapsNotifyCount");

// Points into the actor's own storage, or is null for a null actor or one of another class. T must
// be the type the variable was declared with and Name one that BuildRacer declares, since the
// property found is used unchecked.
template <class T>
T* VariableOf(const AActor* Racer, const TCHAR* Name)
{
    if (Racer == nullptr || !Racer->IsA(RacerClass()))
        return nullptr;
    const FProperty* Property = RacerClass()->FindPropertyByName(FName(Name));
    // The const is cast away so that the same lookup serves both the readers and SetRacerVariable,
    // which writes through the pointer.
    return Property->ContainerPtrToValuePtr<T>(const_cast<AActor*>(Racer));
}

int32* NotifyCountOf(const AActor* Racer) { return VariableOf<int32>(Racer, NotifyCount); }

UClass* BuildRacer()
{
    using nolva::platform::engine::FBlueprintClassBuilder;
    FBlueprintClassBuilder Builder(TEXT("BP_Racer_C"), ACharacter::StaticClass(), UTF8_TO_TCHAR(RacerPath));
    Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    Builder.Variable<int32>(TEXT("Laps"), CPF_Edit | CPF_BlueprintVisible | CPF_Net, TEXT("OnRep_Laps"));
    Builder.Variable<FString>(TEXT("Tint"), CPF_Edit | CPF_BlueprintVisible | CPF_Net);
    Builder.Component<USceneComponent>(TEXT("Badge"));
    Builder.Variable<int32>(NotifyCount);
    // The body reaches RacerClass() through NotifyCountOf, so it must not run while BuildRacer is
    // still filling that function's static; it runs on instances, which exist once the class is
    // built.
    Builder.Event(TEXT("OnRep_Laps"), {},
                  [](UObject* Self, void*)
                  {
                      auto* Racer = Cast<AActor>(Self);
                      // Counted before the hook is called, so a hook that asks LapsNotifies sees
                      // this run included: 1 on the first.
                      if (int32* Count = NotifyCountOf(Racer))
                          ++*Count;
                      if (RacerHooks().LapsNotified)
                          RacerHooks().LapsNotified(Racer);
                  });
    using nolva::platform::engine::Param;
    Builder.Event(
        TEXT("Greet"), {Param<int32>(TEXT("Lap")), Param<FNolvaRpcContext>(TEXT("context"))},
        [](UObject* Self, void* Parms)
        {
            // Parms is an untyped block laid out by the function's own properties, so the
            // arguments are found through Greet's properties by name. These names must match the
            // Param names declared above.
            const UFunction* Greet = Self->GetClass()->FindFunctionByName(FName(TEXT("Greet")));
            const int32 Lap =
                *Greet->FindPropertyByName(FName(TEXT("Lap")))->ContainerPtrToValuePtr<int32>(Parms);
            const auto& Context = *Greet->FindPropertyByName(FName(TEXT("context")))
                                       ->ContainerPtrToValuePtr<FNolvaRpcContext>(Parms);
            if (RacerHooks().Greeted)
                RacerHooks().Greeted(Cast<AActor>(Self), Lap, Context.SenderMemberId, Context.RoomId);
        });
    ReportBeginPlay(Builder);
    return Builder.GetClass();
}

UClass* BuildRunner()
{
    using nolva::platform::engine::FBlueprintClassBuilder;
    FBlueprintClassBuilder Builder(TEXT("BP_Runner_C"), ACharacter::StaticClass(), UTF8_TO_TCHAR(RunnerPath));
    Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    Builder.Component<UNolvaMovementSynchronizer>(TEXT("Movement"));
    ReportBeginPlay(Builder);
    return Builder.GetClass();
}

} // namespace

void ReportBeginPlay(nolva::platform::engine::FBlueprintClassBuilder& Builder)
{
    // The hook is read when play begins and not when the class is built, so hooks set after
    // registration still take effect.
    Builder.Event(TEXT("ReceiveBeginPlay"), {},
                  [](UObject* Self, void*)
                  {
                      if (RacerHooks().BeginPlay)
                          RacerHooks().BeginPlay(Cast<AActor>(Self));
                  });
}

AActor* SpawnInRoom(UClass* Class, UWorld* World, int32_t Channel, bool bPassOnLeave)
{
    if (World == nullptr)
        return nullptr;
    FActorSpawnParameters Parameters;
    // Holds the spawn open until FinishSpawning, which leaves room for the replicator's settings
    // in between.
    Parameters.bDeferConstruction = true;
    AActor* Actor = World->SpawnActor(Class, nullptr, Parameters);
    if (Actor == nullptr)
        return nullptr;
    // The replicator looks for its room when play begins, so its settings are made before.
    if (UNolvaReplicatorComponent* Replicator = ReplicatorOf(Actor))
    {
        Replicator->ChannelId = Channel;
        Replicator->ConnectionClosedBehaviour =
            bPassOnLeave ? EConnectionClosedBehaviour::ChangeOwnership : EConnectionClosedBehaviour::Delete;
    }
    // No transform was given to SpawnActor, so the actor is placed at the origin here.
    Actor->FinishSpawning(FTransform::Identity);
    return Actor;
}

FRacerHooks& RacerHooks()
{
    static FRacerHooks Hooks;
    return Hooks;
}

AActor* SpawnRacer(UWorld* World, int32_t Channel, bool bPassOnLeave)
{
    return SpawnInRoom(RacerClass(), World, Channel, bPassOnLeave);
}

AActor* SpawnRunner(UWorld* World, int32_t Channel, bool bPassOnLeave)
{
    return SpawnInRoom(RunnerClass(), World, Channel, bPassOnLeave);
}

UNolvaReplicatorComponent* ReplicatorOf(const AActor* Actor)
{
    return Actor != nullptr ? Actor->FindComponentByClass<UNolvaReplicatorComponent>() : nullptr;
}

std::optional<std::string> RacerVariable(const AActor* Racer, const std::string& Name)
{
    if (Name == "Laps")
        if (const int32* Laps = VariableOf<int32>(Racer, TEXT("Laps")))
            return std::to_string(*Laps);
    if (Name == "Tint")
        if (const FString* Tint = VariableOf<FString>(Racer, TEXT("Tint")))
            return std::string(TCHAR_TO_UTF8(**Tint));
    return std::nullopt;
}

bool SetRacerVariable(AActor* Racer, const std::string& Name, const std::string& Value)
{
    // Tint takes any text, the empty one included; the number checks below concern Laps alone.
    if (Name == "Tint")
    {
        FString* Tint = VariableOf<FString>(Racer, TEXT("Tint"));
        if (Tint != nullptr)
            *Tint = FString(UTF8_TO_TCHAR(Value.c_str()));
        return Tint != nullptr;
    }
    int32* Laps = Name == "Laps" ? VariableOf<int32>(Racer, TEXT("Laps")) : nullptr;
    // strtoll sets errno when a number overflows but does not clear it on success, so a value left
    // by earlier code would refuse a good number.
    errno = 0;
    char* End = nullptr;
    const long long Number = std::strtoll(Value.c_str(), &End, 10);
    // "12x" stops at the 'x' and is refused, as is "abc", which stops at its start. Empty text
    // stops at its terminator and would pass as 0, hence its own test. "2147483648" fits a long
    // long but exceeds INT32_MAX, and a number too long for a long long sets errno.
    if (Laps == nullptr || Value.empty() || *End != '\0' || errno != 0 || Number < INT32_MIN ||
        Number > INT32_MAX)
        return false;
    *Laps = static_cast<int32>(Number);
    return true;
}

UClass* RacerClass()
{
    static UClass* Class = BuildRacer();
    return Class;
}

UClass* RunnerClass()
{
    static UClass* Class = BuildRunner();
    return Class;
}

void RegisterContent()
{
    (void)RacerClass();
    (void)RunnerClass();
    RegisterGarageContent();
    RegisterMovementContent();
}

int LapsNotifies(const AActor* Racer)
{
    // A null count means a null or other actor, which reads as 0 just as a racer not yet notified
    // does.
    const int32* Count = NotifyCountOf(Racer);
    return Count != nullptr ? *Count : 0;
}

std::string DescribeGameTypes(const FNolvaReplicatorGameTypes& Types)
{
    std::string Entries;
    // A comma precedes an entry once Entries holds something, so none leads or trails. A type id
    // without a spawner, or whose spawner has no class, is still listed, as in "7:none".
    for (const auto& [TypeId, Spawner] : Types.Spawners)
    {
        const UClass* Class = Spawner ? Spawner->GetActorClass() : nullptr;
        Entries +=
            (Entries.empty() ? "" : ",") + std::to_string(TypeId) + ":" +
            (Class != nullptr ? std::string(TCHAR_TO_UTF8(*Class->GetPathName())) : std::string("none"));
    }
    return Entries;
}

std::string GameTypesIni()
{
    // Binary mode keeps the file's line ends as they are. If the file cannot be opened nothing is
    // copied and the result is an empty string.
    std::ifstream File(NOLVA_TEST_CONTENT_DIR "/DefaultGameNolvaTypes.ini", std::ios::binary);
    std::ostringstream Bytes;
    Bytes << File.rdbuf();
    return Bytes.str();
}

} // namespace nolva::plugin::test::content
