// The library's master-server and node-room functions: each forwards to the facade operation of its name.
#include "NolvaBlueprintFunctionLibrary.h"

#include "Library/NolvaOwnedReplicatorRule.h"
#include "NolvaNetworkFacade.h"

// Gives Blueprint a static entry to the master server and node rooms: each function looks up the
// facade instance afresh, then passes its arguments on unchanged. No state is kept here, and
// results come back through the delegates handed to the facade. When there is no facade, a call
// returns quietly and neither delegate is run from here, so a caller cannot count on a failure
// callback in that case. Connecting and random joining also check the world context object first
// and stop if it stands for another member's object.
void UNolvaBlueprintFunctionLibrary::ConnectToMasterServer(
    const UObject* WorldContextObject, FString host, int32 port,
    const FNolvaMasterServerConnectedDelegate& successCallback,
    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    // The check comes before the facade lookup, so a call stopped here has no effect at all: no
    // connection attempt and no callback.
    if (StandsForAnotherMembersObject(WorldContextObject))
        return;
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->ConnectToMasterServer(host, port, successCallback, failureCallback);
}

// The two property maps have the same type and sit side by side, room first and member second.
// Swapping them would still compile, so the order has to be kept when this signature or the
// facade's changes.
void UNolvaBlueprintFunctionLibrary::CreateNodeRoom(const UObject*, int32 channelId,
                                                    const FNolvaPropertyMap& roomProperties,
                                                    const FNolvaPropertyMap& memberProperties,
                                                    bool pauseNetworkObjects,
                                                    const FNolvaRoomContextOpenDelegate& successCallback,
                                                    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->CreateNodeRoom(channelId, roomProperties, memberProperties, pauseNetworkObjects,
                               successCallback, failureCallback);
}

// Takes no delegates, so the caller gets no report from here; IsMasterServerConnected is the
// function for asking about the state.
void UNolvaBlueprintFunctionLibrary::DisconnectMasterServer(const UObject*)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->DisconnectMasterServer();
}

void UNolvaBlueprintFunctionLibrary::GetNodeCount(const UObject*,
                                                  const FNolvaNodeGetCountDelegate& successCallback,
                                                  const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->GetNodeCount(successCallback, failureCallback);
}

bool UNolvaBlueprintFunctionLibrary::IsMasterServerConnected(const UObject*)
{
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // Without a facade the answer is false, the same as for a facade that is not connected. The
    // null test must stay first, since the call after it uses the pointer.
    return Facade != nullptr && Facade->IsMasterServerConnected();
}

// Joins the room described by roomInfo, where JoinRandomNodeRoom takes a condition instead. The
// password is handed on as given, even when empty.
void UNolvaBlueprintFunctionLibrary::JoinNodeRoom(const UObject*, int32 channelId,
                                                  const FNolvaNodeRoomInfo& roomInfo,
                                                  const FNolvaPropertyMap& memberProperties, FString password,
                                                  bool pauseNetworkObjects,
                                                  const FNolvaRoomContextOpenDelegate& successCallback,
                                                  const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->JoinNodeRoom(channelId, roomInfo, memberProperties, password, pauseNetworkObjects,
                             successCallback, failureCallback);
}

void UNolvaBlueprintFunctionLibrary::JoinRandomNodeRoom(const UObject* WorldContextObject, int32 channelId,
                                                        FNolvaCondition condition,
                                                        const FNolvaPropertyMap& memberProperties,
                                                        bool pauseNetworkObjects,
                                                        const FNolvaRoomContextOpenDelegate& successCallback,
                                                        const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    // This is the one join function here with the check. JoinNodeRoom and CreateNodeRoom leave
    // their context object unnamed and go straight to the facade.
    if (StandsForAnotherMembersObject(WorldContextObject))
        return;
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->JoinRandomNodeRoom(channelId, condition, memberProperties, pauseNetworkObjects,
                                   successCallback, failureCallback);
}

// Both limit and offset are int32, with limit first, so an exchange would go unnoticed by the
// compiler: 20 and 40 mean a limit of 20 at offset 40. Neither is clamped here, and negative
// values pass through.
void UNolvaBlueprintFunctionLibrary::SearchJoinableNodeRoom(
    const UObject*, int32 limit, int32 offset, const FNolvaCondition& condition, const FNolvaOrder& order,
    const FNolvaNodeRoomSearchDelegate& successCallback,
    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->SearchJoinableNodeRoom(limit, offset, condition, order, successCallback, failureCallback);
}

void UNolvaBlueprintFunctionLibrary::SearchNode(const UObject*, int32 limit, int32 offset,
                                                const FNolvaCondition& condition, const FNolvaOrder& order,
                                                const FNolvaNodeSearchDelegate& successCallback,
                                                const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->SearchNode(limit, offset, condition, order, successCallback, failureCallback);
}

// Takes the same arguments as SearchJoinableNodeRoom and shares its delegate type, but calls a
// separate facade operation.
void UNolvaBlueprintFunctionLibrary::SearchNodeRoom(const UObject*, int32 limit, int32 offset,
                                                    const FNolvaCondition& condition,
                                                    const FNolvaOrder& order,
                                                    const FNolvaNodeRoomSearchDelegate& successCallback,
                                                    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->SearchNodeRoom(limit, offset, condition, order, successCallback, failureCallback);
}
