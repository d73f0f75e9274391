// The Blueprint functions of the plugin. Each reaches the facade through GetNetworkFacadeInstance when it
// runs.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "NolvaDelegates.h"
#include "NolvaEnums.h"
#include "NolvaFailureReporting.h"
#include "Records/NolvaHandles.h"
#include "Records/NolvaPropertyMap.h"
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

    // Relay arguments and property maps.
    // Pure: they need no facade. Each conversion makes a new kit object holding its own copy of val (the
    // by-value parameter is moved into it). A Set function returns a changed copy and leaves its input alone;
    // a TryGet function reads an entry only when its object is of the function's class, and else (no entry,
    // an entry without an object, another class) leaves value as it was and sets result false. A byte goes
    // unsigned (class id -2) in a relay argument and as the signed number of its bits (-1) in a map.
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_BoolArrayToNolvaRelayArg(TArray<bool> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_BoolToNolvaRelayArg(bool val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_ByteArrayToNolvaRelayArg(TArray<uint8> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_ByteSetToNolvaRelayArg(TSet<uint8> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_ByteToNolvaRelayArg(uint8 val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_FloatArrayToNolvaRelayArg(TArray<float> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_FloatSetToNolvaRelayArg(TSet<float> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_FloatToNolvaRelayArg(float val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntArrayToNolvaRelayArg(TArray<int32> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntKeyBoolMapToNolvaRelayArg(TMap<int32, bool> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntKeyByteMapToNolvaRelayArg(TMap<int32, uint8> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntKeyFloatMapToNolvaRelayArg(TMap<int32, float> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntKeyIntMapToNolvaRelayArg(TMap<int32, int32> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntKeyRotatorMapToNolvaRelayArg(TMap<int32, FRotator> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntKeyStringMapToNolvaRelayArg(TMap<int32, FString> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntKeyVectorMapToNolvaRelayArg(TMap<int32, FVector> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntSetToNolvaRelayArg(TSet<int32> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_IntToNolvaRelayArg(int32 val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_NolvaNetworkIdToNolvaRelayArg(FNolvaNetworkId val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_QuatArrayToNolvaRelayArg(TArray<FQuat> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_QuatToNolvaRelayArg(FQuat val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_RotatorArrayToNolvaRelayArg(TArray<FRotator> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_RotatorToNolvaRelayArg(FRotator val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringArrayToNolvaRelayArg(TArray<FString> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringKeyBoolMapToNolvaRelayArg(TMap<FString, bool> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringKeyByteMapToNolvaRelayArg(TMap<FString, uint8> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringKeyFloatMapToNolvaRelayArg(TMap<FString, float> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringKeyIntMapToNolvaRelayArg(TMap<FString, int32> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringKeyRotatorMapToNolvaRelayArg(TMap<FString, FRotator> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringKeyStringMapToNolvaRelayArg(TMap<FString, FString> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringKeyVectorMapToNolvaRelayArg(TMap<FString, FVector> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringSetToNolvaRelayArg(TSet<FString> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_StringToNolvaRelayArg(FString val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_TextArrayToNolvaRelayArg(TArray<FText> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_TextToNolvaRelayArg(FText val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_TransformArrayToNolvaRelayArg(TArray<FTransform> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_TransformToNolvaRelayArg(FTransform val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_VectorArrayToNolvaRelayArg(TArray<FVector> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_VectorSetToNolvaRelayArg(TSet<FVector> val);
    UFUNCTION(BlueprintPure)
    static FNolvaRelayArg Conv_VectorToNolvaRelayArg(FVector val);
    UFUNCTION(BlueprintPure)
    static FNolvaPropertyMap SetBoolProperty(FNolvaPropertyMap nolvaStructure, FString propertyName,
                                             bool value);
    UFUNCTION(BlueprintPure)
    static FNolvaPropertyMap SetByteProperty(FNolvaPropertyMap nolvaStructure, FString propertyName,
                                             uint8 value);
    UFUNCTION(BlueprintPure)
    static FNolvaPropertyMap SetFloatProperty(FNolvaPropertyMap nolvaStructure, FString propertyName,
                                              float value);
    UFUNCTION(BlueprintPure)
    static FNolvaPropertyMap SetIntProperty(FNolvaPropertyMap nolvaStructure, FString propertyName,
                                            int32 value);
    UFUNCTION(BlueprintPure)
    static FNolvaPropertyMap SetStringProperty(FNolvaPropertyMap nolvaStructure, FString propertyName,
                                               FString value);
    UFUNCTION(BlueprintPure)
    static void TryGetBoolProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName,
                                   bool& result, bool& value);
    UFUNCTION(BlueprintPure)
    static void TryGetByteProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName,
                                   bool& result, uint8& value);
    UFUNCTION(BlueprintPure)
    static void TryGetFloatProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName,
                                    bool& result, float& value);
    UFUNCTION(BlueprintPure)
    static void TryGetIntProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName, bool& result,
                                  int32& value);
    UFUNCTION(BlueprintPure)
    static void TryGetStringProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName,
                                     bool& result, FString& value);

    // Query conditions and orders.
    // Pure: they need no facade and never fail. Field names and texts go to the kit as UTF-8, unchecked; the
    // Between builders take left as the lower bound and compare the bounds with nothing. Constants carry
    // bytes unsigned (-2) and floats widened to doubles (-12). And and Or keep their elements as given: an
    // empty handle is an empty entry, nothing is flattened.
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaAndCondition(TArray<FNolvaCondition> conditions);
    UFUNCTION(BlueprintPure)
    static FNolvaOrder CreateNolvaAscendingOrder(FString fieldName);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaBoolEqualsCondition(FString fieldName, bool value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaBoolNotEqualsCondition(FString fieldName, bool value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaByteBetweenExclusiveCondition(FString fieldName, uint8 left,
                                                                    uint8 right);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaByteBetweenInclusiveCondition(FString fieldName, uint8 left,
                                                                    uint8 right);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaByteEqualsCondition(FString fieldName, uint8 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaByteGreaterThanCondition(FString fieldName, uint8 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaByteGreaterThanEqualsCondition(FString fieldName, uint8 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaByteLessThanCondition(FString fieldName, uint8 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaByteLessThanEqualsCondition(FString fieldName, uint8 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaByteNotEqualsCondition(FString fieldName, uint8 value);
    UFUNCTION(BlueprintPure)
    static FNolvaOrder CreateNolvaDescendingOrder(FString fieldName);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldBetweenExclusiveCondition(FString fieldName, FString left,
                                                                     FString right);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldBetweenInclusiveCondition(FString fieldName, FString left,
                                                                     FString right);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldEqualsCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldGreaterThanCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldGreaterThanEqualsCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldIsNotNullCondition(FString fieldName);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldIsNullCondition(FString fieldName);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldLessThanCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldLessThanEqualsCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFieldNotEqualsCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFloatBetweenExclusiveCondition(FString fieldName, float left,
                                                                     float right);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFloatBetweenInclusiveCondition(FString fieldName, float left,
                                                                     float right);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFloatEqualsCondition(FString fieldName, float value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFloatGreaterThanCondition(FString fieldName, float value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFloatGreaterThanEqualsCondition(FString fieldName, float value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFloatLessThanCondition(FString fieldName, float value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFloatLessThanEqualsCondition(FString fieldName, float value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaFloatNotEqualsCondition(FString fieldName, float value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaIntBetweenExclusiveCondition(FString fieldName, int32 left,
                                                                   int32 right);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaIntBetweenInclusiveCondition(FString fieldName, int32 left,
                                                                   int32 right);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaIntEqualsCondition(FString fieldName, int32 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaIntGreaterThanCondition(FString fieldName, int32 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaIntGreaterThanEqualsCondition(FString fieldName, int32 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaIntLessThanCondition(FString fieldName, int32 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaIntLessThanEqualsCondition(FString fieldName, int32 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaIntNotEqualsCondition(FString fieldName, int32 value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaOrCondition(TArray<FNolvaCondition> conditions);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaStringContainsCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaStringEndsWithCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaStringEqualsCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaStringNotEqualsCondition(FString fieldName, FString value);
    UFUNCTION(BlueprintPure)
    static FNolvaCondition CreateNolvaStringStartsWithCondition(FString fieldName, FString value);

    // Blueprint remote procedures.
    // The target's function of that name becomes a procedure of its network object, under the id the
    // SendRpc operations compute from the name. Silent: nothing without a facade, a network object or a
    // room context on the component's channel, and nothing while the object has no instance id (register
    // from OnSyncBegin).
    UFUNCTION(BlueprintCallable, meta = (WorldContext = "WorldContextObject"))
    static void RegisterNolvaRpc(const UObject* WorldContextObject, AActor* target, FString functionName);
};
