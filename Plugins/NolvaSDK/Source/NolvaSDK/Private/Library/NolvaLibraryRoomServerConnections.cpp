// The Blueprint functions of the room-server connections: each forwards to the registered facade and does
// nothing without one.
#include "Library/NolvaOwnedReplicatorRule.h"
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"

void UNolvaBlueprintFunctionLibrary::ConnectToRoomServer(
    const UObject* WorldContextObject, FString host, int32 port, FString protocol, int32 channelId,
    const FNolvaRoomServerConnectedDelegate& successCallback,
    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    // Asked before the facade is looked up, so a copy of another member's actor opens no second
    // connection when the same Blueprint runs on it. Neither callback runs in that case.
    if (StandsForAnotherMembersObject(WorldContextObject))
        return;
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->ConnectToRoomServer(host, port, protocol, channelId, successCallback, failureCallback);
}

void UNolvaBlueprintFunctionLibrary::DisconnectRoomServer(const UObject*, int32 channelId)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->DisconnectRoomServer(channelId);
}

// False without a facade as well as for a channel that has no connection or one that is not
// connected.
bool UNolvaBlueprintFunctionLibrary::IsRoomServerConnected(const UObject*, int32 channelId)
{
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    return Facade != nullptr && Facade->IsRoomServerConnected(channelId);
}
