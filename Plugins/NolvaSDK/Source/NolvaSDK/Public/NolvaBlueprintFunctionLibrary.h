// The Blueprint functions of the plugin. Each reaches the facade through GetNetworkFacadeInstance when it
// runs.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

#include "NolvaBlueprintFunctionLibrary.generated.h"

UCLASS()
class UNolvaBlueprintFunctionLibrary : public UBlueprintFunctionLibrary
{
    GENERATED_BODY()

public:
    // Nothing while a facade is registered (a second application id is ignored). Without a game instance in
    // the context object's world nothing is registered and nothing is reported; a later call may succeed.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void InitializeNolvaNetwork(UObject* WorldContextObject, const FString& ApplicationId);
    // The same, with room servers reached through nodes logging in by an HTTP session bought with the token.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void InitializeNolvaNetworkWithHttpAccessToken(UObject* WorldContextObject,
                                                          const FString& ApplicationId,
                                                          const FString& AccessToken);
    UFUNCTION(BlueprintPure, meta = (WorldContext = "WorldContextObject"))
    static bool IsInitialized(UObject* WorldContextObject);
    // Releases the facade's kit client, connections and contexts (it closes and leaves nothing itself); the
    // next initialisation makes a new facade with a new client.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void StopNolvaNetwork(UObject* WorldContextObject);
};
