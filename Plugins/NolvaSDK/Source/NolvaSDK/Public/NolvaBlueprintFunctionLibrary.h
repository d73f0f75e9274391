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

    // Room-server connections.
    // (end of room-server connections)

    // Master server and node rooms.
    //
    // Called from an actor whose replicator component is not the owner, ConnectToMasterServer and
    // JoinRandomNodeRoom do nothing. Before initialisation none of them does anything (false for
    // IsMasterServerConnected). Failures carry NolvaUESDK for 1 (a connected master is held), 2 (none is
    // held), 101 and 201 (see the facade), the kit's codes with their category otherwise, and always
    // NolvaClient for GetNodeCount. JoinNodeRoom joins the node room's full 64-bit room id when roomInfo came
    // from a search.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void ConnectToMasterServer(const UObject* WorldContextObject, FString host, int32 port,
                                      const FNolvaMasterServerConnectedDelegate& successCallback,
                                      const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void CreateNodeRoom(const UObject* WorldContextObject, int32 channelId,
                               const FNolvaPropertyMap& roomProperties,
                               const FNolvaPropertyMap& memberProperties, bool pauseNetworkObjects,
                               const FNolvaRoomContextOpenDelegate& successCallback,
                               const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void DisconnectMasterServer(const UObject* WorldContextObject);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void GetNodeCount(const UObject* WorldContextObject,
                             const FNolvaNodeGetCountDelegate& successCallback,
                             const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static bool IsMasterServerConnected(const UObject* WorldContextObject);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void JoinNodeRoom(const UObject* WorldContextObject, int32 channelId,
                             const FNolvaNodeRoomInfo& roomInfo, const FNolvaPropertyMap& memberProperties,
                             FString password, bool pauseNetworkObjects,
                             const FNolvaRoomContextOpenDelegate& successCallback,
                             const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void JoinRandomNodeRoom(const UObject* WorldContextObject, int32 channelId,
                                   FNolvaCondition condition, const FNolvaPropertyMap& memberProperties,
                                   bool pauseNetworkObjects,
                                   const FNolvaRoomContextOpenDelegate& successCallback,
                                   const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SearchJoinableNodeRoom(const UObject* WorldContextObject, int32 limit, int32 offset,
                                       const FNolvaCondition& condition, const FNolvaOrder& order,
                                       const FNolvaNodeRoomSearchDelegate& successCallback,
                                       const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SearchNode(const UObject* WorldContextObject, int32 limit, int32 offset,
                           const FNolvaCondition& condition, const FNolvaOrder& order,
                           const FNolvaNodeSearchDelegate& successCallback,
                           const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SearchNodeRoom(const UObject* WorldContextObject, int32 limit, int32 offset,
                               const FNolvaCondition& condition, const FNolvaOrder& order,
                               const FNolvaNodeRoomSearchDelegate& successCallback,
                               const FNolvaErrorCodeFailureDelegate& failureCallback);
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
