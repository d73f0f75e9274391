// The Blueprint functions of the room operations: each forwards to the registered facade; without one it
// does nothing and the reads give their defaults.
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"

// roomProperties and memberProperties have the same type, so swapping them would compile; the
// facade takes the room's map first.
void UNolvaBlueprintFunctionLibrary::CreateRoom(const UObject*, int32 channelId,
                                                const FNolvaPropertyMap& roomProperties,
                                                const FNolvaPropertyMap& memberProperties,
                                                bool pauseNetworkObjects,
                                                const FNolvaRoomContextOpenDelegate& successCallback,
                                                const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    // Without a facade neither callback runs. A Blueprint that waits for one of them should ask
    // IsInitialized before it calls.
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->CreateRoom(channelId, roomProperties, memberProperties, pauseNetworkObjects, successCallback,
                           failureCallback);
}

// The unnamed object is the Blueprint world context. It is not read, because the facade is found
// through the global instance and not through a world.
void UNolvaBlueprintFunctionLibrary::DeleteRoom(const UObject*, int32 channelId,
                                                const FNolvaRoomDeleteDelegate& successCallback,
                                                const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->DeleteRoom(channelId, successCallback, failureCallback);
}

// A read that answers at once and has no callback. The room returned is a value, so it does not
// follow later changes by itself; ask again for the current state.
FNolvaRoom UNolvaBlueprintFunctionLibrary::GetCurrentRoom(const UObject*, int32 channelId)
{
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // A default FNolvaRoom stands for the missing facade, so the result alone does not tell a
    // caller that the network was never initialized.
    return Facade ? Facade->GetCurrentRoom(channelId) : FNolvaRoom();
}

// Asks by channel only, with no member id; GetCurrentRoomMemberById is the call for a particular
// member.
FNolvaRoomMember UNolvaBlueprintFunctionLibrary::GetCurrentRoomMember(const UObject*, int32 channelId)
{
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    return Facade ? Facade->GetCurrentRoomMember(channelId) : FNolvaRoomMember();
}

// channelId and memberId are both int32, so a swapped pair compiles and asks about another
// channel. Without a facade the result is a default member.
FNolvaRoomMember UNolvaBlueprintFunctionLibrary::GetCurrentRoomMemberById(const UObject*, int32 channelId,
                                                                          int32 memberId)
{
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    return Facade ? Facade->GetCurrentRoomMemberById(channelId, memberId) : FNolvaRoomMember();
}

// Without a facade the array is empty, so code that loops over the members needs no test of its
// own.
TArray<FNolvaRoomMember> UNolvaBlueprintFunctionLibrary::GetCurrentRoomMembers(const UObject*,
                                                                               int32 channelId)
{
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    return Facade ? Facade->GetCurrentRoomMembers(channelId) : TArray<FNolvaRoomMember>();
}

bool UNolvaBlueprintFunctionLibrary::IsRoomOwner(const UObject*, int32 channelId)
{
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // The null test comes first and stops the expression, so the facade is asked only when there
    // is one. False can therefore mean either not the owner or no facade.
    return Facade != nullptr && Facade->IsRoomOwner(channelId);
}

// Takes a condition in place of the room id and password of JoinRoom. Only member properties are
// passed, as the call has no parameter for room properties.
void UNolvaBlueprintFunctionLibrary::JoinRandomRoom(const UObject*, int32 channelId,
                                                    FNolvaCondition condition,
                                                    const FNolvaPropertyMap& memberProperties,
                                                    bool pauseNetworkObjects,
                                                    const FNolvaRoomContextOpenDelegate& successCallback,
                                                    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->JoinRandomRoom(channelId, condition, memberProperties, pauseNetworkObjects, successCallback,
                               failureCallback);
}

// channelId comes before roomId and both are int32, so the compiler does not notice a swap. The
// channel is the key under which the facade keeps its connections and contexts.
void UNolvaBlueprintFunctionLibrary::JoinRoom(const UObject*, int32 channelId, int32 roomId,
                                              const FNolvaPropertyMap& memberProperties, FString password,
                                              bool pauseNetworkObjects,
                                              const FNolvaRoomContextOpenDelegate& successCallback,
                                              const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    // The password goes to the facade unchanged, an empty one included; nothing is checked at this
    // level.
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->JoinRoom(channelId, roomId, memberProperties, password, pauseNetworkObjects, successCallback,
                         failureCallback);
}

// The member is named by a whole FNolvaRoomMember and not by an id, so a caller that has only the
// id can get the value from GetCurrentRoomMemberById first. A default member from a failed read is
// passed on as it is.
void UNolvaBlueprintFunctionLibrary::KickRoomMember(const UObject*, int32 channelId,
                                                    const FNolvaRoomMember& member,
                                                    const FNolvaRoomMemberKickDelegate& successCallback,
                                                    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->KickRoomMember(channelId, member, successCallback, failureCallback);
}

// Works on the channel's room and takes no room id. The success delegate has its own type, so that
// of DeleteRoom cannot be bound here by mistake.
void UNolvaBlueprintFunctionLibrary::LeaveRoom(const UObject*, int32 channelId,
                                               const FNolvaRoomLeaveDelegate& successCallback,
                                               const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->LeaveRoom(channelId, successCallback, failureCallback);
}

// limit comes before offset, and both are int32: for the third page of 20 rooms pass limit 20 and
// offset 40.
void UNolvaBlueprintFunctionLibrary::SearchJoinableRoom(const UObject*, int32 channelId, int32 limit,
                                                        int32 offset, const FNolvaCondition& condition,
                                                        const FNolvaOrder& order,
                                                        const FNolvaRoomSearchDelegate& successCallback,
                                                        const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->SearchJoinableRoom(channelId, limit, offset, condition, order, successCallback,
                                   failureCallback);
}

// Has the same parameters in the same order as SearchJoinableRoom and reports through the same
// delegate type, so one handler can serve both searches. Neither limit nor offset is checked here,
// so zero and negative values reach the facade.
void UNolvaBlueprintFunctionLibrary::SearchRoom(const UObject*, int32 channelId, int32 limit, int32 offset,
                                                const FNolvaCondition& condition, const FNolvaOrder& order,
                                                const FNolvaRoomSearchDelegate& successCallback,
                                                const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->SearchRoom(channelId, limit, offset, condition, order, successCallback, failureCallback);
}

// Only the property map is passed on, so a change to the room has to be put into the map with the
// property setters first.
void UNolvaBlueprintFunctionLibrary::SetRoom(const UObject*, int32 channelId,
                                             const FNolvaPropertyMap& roomProperties,
                                             const FNolvaRoomSetDelegate& successCallback,
                                             const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->SetRoom(channelId, roomProperties, successCallback, failureCallback);
}

// There is no member id among the parameters, so a caller cannot choose here whose properties are
// set.
void UNolvaBlueprintFunctionLibrary::SetRoomMember(const UObject*, int32 channelId,
                                                   const FNolvaPropertyMap& memberProperties,
                                                   const FNolvaRoomMemberSetDelegate& successCallback,
                                                   const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->SetRoomMember(channelId, memberProperties, successCallback, failureCallback);
}
