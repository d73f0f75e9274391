/*
 * Starts and stops the network for Blueprint and says whether it is running. Both initialize
 * functions go through InitializeWith, which makes a facade only when none is registered; the
 * facade then registers itself, and the other library functions find it. Stopping clears that
 * registration, so the network can be initialized again with a new facade.
 */
#include "NolvaBlueprintFunctionLibrary.h"

#include "Kismet/GameplayStatics.h"
#include "NolvaNetworkFacade.h"

namespace
{

// Without a game instance the new facade stays unreferenced and the collector takes it.
template <typename F>
void InitializeWith(const UObject* WorldContextObject, F&& Initialize)
{
    // A second call changes nothing, even with another application id; stop the network first to
    // use new settings.
    if (GetNetworkFacadeInstance() != nullptr)
        return;
    UNolvaNetworkFacade* Facade = NewObject<UNolvaNetworkFacade>(GetTransientPackage());
    // The callback runs before this function returns, so the callers' lambdas may capture their
    // parameters by reference.
    if (UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContextObject))
        Initialize(*Facade, GameInstance);
}

} // namespace

void UNolvaBlueprintFunctionLibrary::InitializeNolvaNetwork(const UObject* WorldContextObject,
                                                            FString applicationId)
{
    InitializeWith(WorldContextObject, [&](UNolvaNetworkFacade& Facade, UGameInstance* GameInstance)
                   { Facade.Initialize(GameInstance, applicationId); });
}

void UNolvaBlueprintFunctionLibrary::InitializeNolvaNetworkWithHttpAccessToken(
    const UObject* WorldContextObject, FString applicationId, FString accessToken)
{
    InitializeWith(WorldContextObject, [&](UNolvaNetworkFacade& Facade, UGameInstance* GameInstance)
                   { Facade.InitializeWithHttpAccessToken(GameInstance, applicationId, accessToken); });
}

bool UNolvaBlueprintFunctionLibrary::IsInitialized(const UObject*)
{
    return GetNetworkFacadeInstance() != nullptr && UNolvaNetworkFacade::IsInitialized();
}

void UNolvaBlueprintFunctionLibrary::StopNolvaNetwork(const UObject* WorldContextObject)
{
    // The game instance may be null here; the facade still shuts down.
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->StopNolvaNetwork(UGameplayStatics::GetGameInstance(WorldContextObject));
}
