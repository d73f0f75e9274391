#include "NolvaBlueprintFunctionLibrary.h"

#include "Kismet/GameplayStatics.h"
#include "NolvaNetworkFacade.h"

namespace
{

// Without a game instance the new facade stays unreferenced and the collector takes it.
template <typename F>
void InitializeWith(UObject* WorldContextObject, F&& Initialize)
{
    if (GetNetworkFacadeInstance() != nullptr)
        return;
    UNolvaNetworkFacade* Facade = NewObject<UNolvaNetworkFacade>(GetTransientPackage());
    if (UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContextObject))
        Initialize(*Facade, GameInstance);
}

} // namespace

void UNolvaBlueprintFunctionLibrary::InitializeNolvaNetwork(UObject* WorldContextObject,
                                                            const FString& ApplicationId)
{
    InitializeWith(WorldContextObject, [&](UNolvaNetworkFacade& Facade, UGameInstance* GameInstance)
                   { Facade.Initialize(GameInstance, ApplicationId); });
}

void UNolvaBlueprintFunctionLibrary::InitializeNolvaNetworkWithHttpAccessToken(UObject* WorldContextObject,
                                                                               const FString& ApplicationId,
                                                                               const FString& AccessToken)
{
    InitializeWith(WorldContextObject, [&](UNolvaNetworkFacade& Facade, UGameInstance* GameInstance)
                   { Facade.InitializeWithHttpAccessToken(GameInstance, ApplicationId, AccessToken); });
}

bool UNolvaBlueprintFunctionLibrary::IsInitialized(UObject*)
{
    return GetNetworkFacadeInstance() != nullptr && UNolvaNetworkFacade::IsInitialized();
}

void UNolvaBlueprintFunctionLibrary::StopNolvaNetwork(UObject* WorldContextObject)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->StopNolvaNetwork(UGameplayStatics::GetGameInstance(WorldContextObject));
}
