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
    // The room of one channel. Refusals come at once, before anything is sent (NolvaUESDK): create and join
    // 201 when the channel holds a room, then 102 without a connected room server; random join and the
    // searches 102; the others 202 without a room. Names of the room's fields in roomProperties ("capacity",
    // "name", "password", "state", "isJoinable", "key1" to "key8", "stringKey"; of a member's only "name")
    // set those fields, every other name a custom property. A create or join the channel cannot take when
    // it completes (it gained a room meanwhile) leaves that room again and reports 201.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void CreateRoom(const UObject* WorldContextObject, int32 channelId,
                           const FNolvaPropertyMap& roomProperties, const FNolvaPropertyMap& memberProperties,
                           bool pauseNetworkObjects, const FNolvaRoomContextOpenDelegate& successCallback,
                           const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void DeleteRoom(const UObject* WorldContextObject, int32 channelId,
                           const FNolvaRoomDeleteDelegate& successCallback,
                           const FNolvaErrorCodeFailureDelegate& failureCallback);
    // Without a room on the channel: the default struct, an empty array, false.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static FNolvaRoom GetCurrentRoom(const UObject* WorldContextObject, int32 channelId);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static FNolvaRoomMember GetCurrentRoomMember(const UObject* WorldContextObject, int32 channelId);
    // Finds the member whose Id (its key's low 32 bits) is memberId; none: a default member.
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static FNolvaRoomMember GetCurrentRoomMemberById(const UObject* WorldContextObject, int32 channelId,
                                                     int32 memberId);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static TArray<FNolvaRoomMember> GetCurrentRoomMembers(const UObject* WorldContextObject, int32 channelId);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static bool IsRoomOwner(const UObject* WorldContextObject, int32 channelId);
    // The first joinable room that matches, joined without a password; none: 5010 (NolvaClient).
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void JoinRandomRoom(const UObject* WorldContextObject, int32 channelId, FNolvaCondition condition,
                               const FNolvaPropertyMap& memberProperties, bool pauseNetworkObjects,
                               const FNolvaRoomContextOpenDelegate& successCallback,
                               const FNolvaErrorCodeFailureDelegate& failureCallback);
    // roomId is sign-extended to the kit's 64-bit id: rooms whose id is 2^31 or more cannot be joined by id
    // (join them through JoinRandomRoom or by node room).
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void JoinRoom(const UObject* WorldContextObject, int32 channelId, int32 roomId,
                         const FNolvaPropertyMap& memberProperties, FString password,
                         bool pauseNetworkObjects, const FNolvaRoomContextOpenDelegate& successCallback,
                         const FNolvaErrorCodeFailureDelegate& failureCallback);
    // A member without its kit member (a default struct) fails at once with 5005 (NolvaClient).
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void KickRoomMember(const UObject* WorldContextObject, int32 channelId,
                               const FNolvaRoomMember& member,
                               const FNolvaRoomMemberKickDelegate& successCallback,
                               const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void LeaveRoom(const UObject* WorldContextObject, int32 channelId,
                          const FNolvaRoomLeaveDelegate& successCallback,
                          const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SearchJoinableRoom(const UObject* WorldContextObject, int32 channelId, int32 limit,
                                   int32 offset, const FNolvaCondition& condition, const FNolvaOrder& order,
                                   const FNolvaRoomSearchDelegate& successCallback,
                                   const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SearchRoom(const UObject* WorldContextObject, int32 channelId, int32 limit, int32 offset,
                           const FNolvaCondition& condition, const FNolvaOrder& order,
                           const FNolvaRoomSearchDelegate& successCallback,
                           const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SetRoom(const UObject* WorldContextObject, int32 channelId,
                        const FNolvaPropertyMap& roomProperties, const FNolvaRoomSetDelegate& successCallback,
                        const FNolvaErrorCodeFailureDelegate& failureCallback);
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void SetRoomMember(const UObject* WorldContextObject, int32 channelId,
                              const FNolvaPropertyMap& memberProperties,
                              const FNolvaRoomMemberSetDelegate& successCallback,
                              const FNolvaErrorCodeFailureDelegate& failureCallback);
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
