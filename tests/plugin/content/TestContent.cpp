#include "plugin/content/TestContent.h"

#include "Components/SceneComponent.h"
#include "Containers/StringConv.h"
#include "GameFramework/Character.h"
#include "Replication/NolvaActorSpawner.h"
#include "Replication/NolvaReplicatorGameTypes.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"

#include <fstream>
#include <sstream>

#ifndef NOLVA_TEST_CONTENT_DIR
#error "NOLVA_TEST_CONTENT_DIR must name the folder of the two-process test content"
#endif

namespace nolva::plugin::test::content
{

const char* RacerPath = "/Game/NolvaTest/BP_Racer.BP_Racer_C";

namespace
{

// The count lives on the actor (a variable that is not replicated), so it goes with it.
const TCHAR* const NotifyCount = TEXT("LapsNotifyCount");

int32* NotifyCountOf(const AActor* Racer)
{
    if (Racer == nullptr || !Racer->IsA(RacerClass()))
        return nullptr;
    const FProperty* Count = RacerClass()->FindPropertyByName(FName(NotifyCount));
    return Count->ContainerPtrToValuePtr<int32>(const_cast<AActor*>(Racer));
}

UClass* BuildRacer()
{
    using nolva::platform::engine::FBlueprintClassBuilder;
    FBlueprintClassBuilder Builder(TEXT("BP_Racer_C"), ACharacter::StaticClass(), UTF8_TO_TCHAR(RacerPath));
    Builder.Variable<int32>(TEXT("Laps"), CPF_Edit | CPF_BlueprintVisible | CPF_Net, TEXT("OnRep_Laps"));
    Builder.Variable<FString>(TEXT("Tint"), CPF_Edit | CPF_BlueprintVisible | CPF_Net);
    Builder.Component<USceneComponent>(TEXT("Badge"));
    Builder.Variable<int32>(NotifyCount);
    Builder.Event(TEXT("OnRep_Laps"), {},
                  [](UObject* Self, void*)
                  {
                      if (int32* Count = NotifyCountOf(Cast<AActor>(Self)))
                          ++*Count;
                  });
    return Builder.GetClass();
}

} // namespace

UClass* RacerClass()
{
    static UClass* Class = BuildRacer();
    return Class;
}

void RegisterContent() { (void)RacerClass(); }

int LapsNotifies(const AActor* Racer)
{
    const int32* Count = NotifyCountOf(Racer);
    return Count != nullptr ? *Count : 0;
}

std::string DescribeGameTypes(const FNolvaReplicatorGameTypes& Types)
{
    std::string Entries;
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
    std::ifstream File(NOLVA_TEST_CONTENT_DIR "/DefaultGameNolvaTypes.ini", std::ios::binary);
    std::ostringstream Bytes;
    Bytes << File.rdbuf();
    return Bytes.str();
}

} // namespace nolva::plugin::test::content
