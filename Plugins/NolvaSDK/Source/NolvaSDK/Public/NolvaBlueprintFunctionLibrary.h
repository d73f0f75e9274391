// The Blueprint functions of the plugin. Each reaches the facade through GetNetworkFacadeInstance when it
// runs.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "NolvaDelegates.h"
#include "NolvaEnums.h"
#include "NolvaFailureReporting.h"
#include "Records/NolvaHandles.h"
#include "Values/NolvaNetworkId.h"

#include "NolvaBlueprintFunctionLibrary.generated.h"

class AActor;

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
    // (end of master server and node rooms)

    // Room operations.
    // (end of room operations)

    // Relay, remote procedure calls, network objects and the synchronised clock.
    //
    // Relays of one kit object to the room, or to one member: the forms without isReliable send unreliably,
    // those without cullingMode do not cull, and a culled relay always goes reliably. Without a room context
    // on the channel the failure delegate runs at once with 202; a member without a kit model gets 5005
    // (NolvaClient) and nothing is sent. The success delegate says the room server took the relay.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void DirectRelayMessage(const UObject* WorldContextObject, int32 channelId,
                                   const FNolvaRelayArg& message, const FNolvaRoomMember& member,
                                   const FNolvaRoomDirectRelayDelegate& successCallback,
                                   const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void DirectRelayMessageCulled(const UObject* WorldContextObject, int32 channelId,
                                         const FNolvaRelayArg& message, const FNolvaRoomMember& member,
                                         ECullingMode cullingMode,
                                         const FNolvaRoomDirectRelayDelegate& successCallback,
                                         const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void DirectRelayMessageCulledWithReliable(const UObject* WorldContextObject, int32 channelId,
                                                     bool isReliable, const FNolvaRelayArg& message,
                                                     const FNolvaRoomMember& member, ECullingMode cullingMode,
                                                     const FNolvaRoomDirectRelayDelegate& successCallback,
                                                     const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void DirectRelayMessageWithReliable(const UObject* WorldContextObject, int32 channelId,
                                               bool isReliable, const FNolvaRelayArg& message,
                                               const FNolvaRoomMember& member,
                                               const FNolvaRoomDirectRelayDelegate& successCallback,
                                               const FNolvaErrorCodeFailureDelegate& failureCallback);
    // The id of the target's network object; -1 without a facade, target, replicator component or object,
    // and while the object's replica does not exist.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static FNolvaNetworkId GetNetworkIdFromObject(const UObject* WorldContextObject, const AActor* target);
    // The actor of a network id on the channel, read from its text as strtoll reads base 10 (leading blanks,
    // a sign, the digits up to the first other character; no digits: 0; out of range: the nearest limit).
    // Null when there is no such object or its actor is gone.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static AActor* GetObjectFromNetworkId(const UObject* WorldContextObject, FNolvaNetworkId networkId,
                                          int32 channel);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static AActor* GetObjectFromNetworkIdString(const UObject* WorldContextObject, FString networkId,
                                                int32 channel);
    // Milliseconds; -1 without a facade or room context.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static int32 GetSyncRTT(const UObject* WorldContextObject, int32 channelId);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static int32 GetSyncTimePeriod(const UObject* WorldContextObject, int32 channelId);
    // The room's clock in UTC; the system clock without a facade or room context.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static FDateTime GetSynchronizedTime(const UObject* WorldContextObject, int32 channelId);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static bool IsNetworkObjectManagerPaused(const UObject* WorldContextObject, int32 channelId);
    // Other members' new objects stay uninitialised until the unpause completes them.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void PauseNetworkObjectManager(const UObject* WorldContextObject, int32 channelId);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void RelayMessage(const UObject* WorldContextObject, int32 channelId,
                             const FNolvaRelayArg& message, const FNolvaRoomRelayDelegate& successCallback,
                             const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void RelayMessageCulled(const UObject* WorldContextObject, int32 channelId,
                                   const FNolvaRelayArg& message, ECullingMode cullingMode,
                                   const FNolvaRoomRelayDelegate& successCallback,
                                   const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void RelayMessageCulledWithReliable(const UObject* WorldContextObject, int32 channelId,
                                               bool isReliable, const FNolvaRelayArg& message,
                                               ECullingMode cullingMode,
                                               const FNolvaRoomRelayDelegate& successCallback,
                                               const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void RelayMessageWithReliable(const UObject* WorldContextObject, int32 channelId, bool isReliable,
                                         const FNolvaRelayArg& message,
                                         const FNolvaRoomRelayDelegate& successCallback,
                                         const FNolvaErrorCodeFailureDelegate& failureCallback);
    // Remote procedure calls on the target's network object, on its replicator component's channel, to the
    // procedure registered under functionName: to one member, to the object's owner, to all (running here
    // too), to the others, or to the room owner. Nothing happens, and nothing is reported, without a facade,
    // target, replicator component or network object, before the object's replica exists, for a member
    // without a kit model, or when the kit refuses the call. Any member may call a procedure: the server
    // writes the caller's uid, so a procedure meant for its owner alone checks its context parameter.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpc(const UObject* WorldContextObject, const AActor* target,
                        const FNolvaRoomMember& member, FString functionName,
                        const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcCulled(const UObject* WorldContextObject, const AActor* target,
                              const FNolvaRoomMember& member, FString functionName, ECullingMode cullingMode,
                              const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcToAll(const UObject* WorldContextObject, const AActor* target, FString functionName,
                             const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcToAllCulled(const UObject* WorldContextObject, const AActor* target,
                                   FString functionName, ECullingMode cullingMode,
                                   const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcToObjectOwner(const UObject* WorldContextObject, const AActor* target,
                                     FString functionName, const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcToObjectOwnerCulled(const UObject* WorldContextObject, const AActor* target,
                                           FString functionName, ECullingMode cullingMode,
                                           const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcToOtherMembers(const UObject* WorldContextObject, const AActor* target,
                                      FString functionName, const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcToOtherMembersCulled(const UObject* WorldContextObject, const AActor* target,
                                            FString functionName, ECullingMode cullingMode,
                                            const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcToRoomOwner(const UObject* WorldContextObject, const AActor* target,
                                   FString functionName, const TArray<FNolvaRelayArg>& args);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SendRpcToRoomOwnerCulled(const UObject* WorldContextObject, const AActor* target,
                                         FString functionName, ECullingMode cullingMode,
                                         const TArray<FNolvaRelayArg>& args);
    // Stored unchecked, in milliseconds; 0 asks the server's clock at every frame.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SetSyncTimePeriod(const UObject* WorldContextObject, int32 channelId, int32 period);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void UnpauseNetworkObjectManager(const UObject* WorldContextObject, int32 channelId);
    // (end of relay, remote procedure calls, network objects and the synchronised clock)

    // Relay arguments and property maps.
    // (end of relay arguments and property maps)

    // Query conditions and orders.
    // (end of query conditions and orders)

    // Blueprint remote procedures.
    // (end of blueprint remote procedures)
};
