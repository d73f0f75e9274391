// The Blueprint functions of the plugin. Each reaches the facade through GetNetworkFacadeInstance when it
// runs.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "NolvaDelegates.h"
#include "NolvaEnums.h"
#include "NolvaFailureReporting.h"
#include "Records/NolvaHandles.h"

#include "NolvaBlueprintFunctionLibrary.generated.h"

UCLASS()
class UNolvaBlueprintFunctionLibrary : public UBlueprintFunctionLibrary
{
    GENERATED_BODY()

public:
    // Nothing while a facade is registered (a second application id is ignored). Without a game instance in
    // the context object's world nothing is registered and nothing is reported; a later call may succeed.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void InitializeNolvaNetwork(const UObject* WorldContextObject, FString applicationId);
    // The same, with room servers reached through nodes logging in by an HTTP session bought with the token.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void InitializeNolvaNetworkWithHttpAccessToken(const UObject* WorldContextObject,
                                                          FString applicationId, FString accessToken);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static bool IsInitialized(const UObject* WorldContextObject);
    // Releases the facade's kit client, connections and contexts (it closes and leaves nothing itself); the
    // next initialisation makes a new facade with a new client.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void StopNolvaNetwork(const UObject* WorldContextObject);

    // Room-server connections.
    // "TCP", "UDP" or "MULTIPORT", compared exactly; any other text connects over TCP. An actor standing for
    // another member's object (its replicator is not the owner) connects nothing and reports nothing.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void ConnectToRoomServer(const UObject* WorldContextObject, FString host, int32 port,
                                    FString protocol, int32 channelId,
                                    const FNolvaRoomServerConnectedDelegate& successCallback,
                                    const FNolvaErrorCodeFailureDelegate& failureCallback);
    // The channel's entry goes once the close is reported; the disconnected listeners hear it then.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void DisconnectRoomServer(const UObject* WorldContextObject, int32 channelId);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static bool IsRoomServerConnected(const UObject* WorldContextObject, int32 channelId);
    // (end of room-server connections)

    // Master server and node rooms.
    // (end of master server and node rooms)

    // Room operations.
    // (end of room operations)

    // Relay, remote procedure calls, network objects and the synchronised clock.
    // (end of relay, remote procedure calls, network objects and the synchronised clock)

    // Relay arguments and property maps.
    // (end of relay arguments and property maps)

    // Query conditions and orders.
    // (end of query conditions and orders)

    // Blueprint remote procedures.
    // (end of blueprint remote procedures)
};
