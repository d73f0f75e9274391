// The library's relays, procedure calls, network-id lookups, instantiation pause and clock. The procedure
// calls find the target's network object and its channel first; everything else forwards to the facade.
#include "Facade/NolvaActorNetworkObject.h"
#include "GameFramework/Actor.h"
#include "Library/NolvaNetworkIdText.h"
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"
#include "NolvaUtf8.h"
#include "client/core/UID.h"
#include "client/ingame/object/NetworkObject.h"

#include <cstdlib>
#include <string>

// Turns Blueprint calls about rooms and network objects into facade calls, filling in defaults and
// looking up ids on the way. Relay variants meet in two helpers, one for the whole room and one
// for a single member, while procedure calls meet in CallOnTarget, which resolves the actor to a
// channel, an instance id and a procedure id. Id lookups run both ways between actors and ids,
// with text ids parsed as decimal numbers. The facade is fetched anew on each call, and without it
// actions do nothing while queries return a fallback.
int64 ParseNetworkIdText(const FString& Text)
{
    // The converted string needs its own variable, because c_str points into it and must stay
    // valid while strtoll reads.
    const std::string Utf8 = ToUtf8(Text);
    // Parsing stops at the first character that is not a digit, so "42abc" gives 42. Text with no
    // leading number gives 0, and a number beyond 64 bits is clamped to the nearest limit. No
    // error is reported for any of these.
    return static_cast<int64>(std::strtoll(Utf8.c_str(), nullptr, 10));
}

namespace
{

// Relays to the room: isReliable false and culling Disabled where a form leaves them out.
void RelayToRoom(int32 ChannelId, bool IsReliable, const FNolvaRelayArg& Message, ECullingMode CullingMode,
                 const FNolvaRoomRelayDelegate& OnSuccess, const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // Without a facade the message is dropped and neither delegate runs, so the caller hears
    // nothing back.
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->Relay(ChannelId, IsReliable, Message, CullingMode, OnSuccess, OnFailure);
}

// Single-member counterpart of RelayToRoom. The member record goes to the facade whole, unlike in
// SendRpcCulled, which takes the uid out of the member's model itself.
void RelayToMember(int32 ChannelId, bool IsReliable, const FNolvaRelayArg& Message,
                   const FNolvaRoomMember& Member, ECullingMode CullingMode,
                   const FNolvaRoomDirectRelayDelegate& OnSuccess,
                   const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->DirectRelay(ChannelId, IsReliable, Message, Member, CullingMode, OnSuccess, OnFailure);
}

// Call(Facade, ChannelId, InstanceId, ProcedureId, NetworkObject) once the target's object is found.
template <class F>
void CallOnTarget(const AActor* Target, const FString& FunctionName, F&& Call)
{
    // Both tests come before the lookup, so FindActorNetworkObject never gets a null target from
    // here.
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (Facade == nullptr || Target == nullptr)
        return;
    // An actor for which no network object is found ends the call quietly; the caller's lambda
    // does not run and nothing is sent.
    const std::optional<FNolvaActorNetworkObject> Found = FindActorNetworkObject(Target);
    if (!Found)
        return;
    // Call runs before Found goes out of scope, so the object reference it receives is meant for
    // use during the call and not for keeping. For the same reason the callers' lambdas can
    // capture their arguments by reference.
    Call(*Facade, Found->ChannelId, Found->Object->GetInstanceId(),
         UNolvaNetworkFacade::ProcedureIdOf(FunctionName), *Found->Object);
}

using NetworkObject = nolva::client::ingame::object::NetworkObject;

} // namespace

void UNolvaBlueprintFunctionLibrary::DirectRelayMessage(const UObject*, int32 channelId,
                                                        const FNolvaRelayArg& message,
                                                        const FNolvaRoomMember& member,
                                                        const FNolvaRoomDirectRelayDelegate& successCallback,
                                                        const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    // The shortest form fills in both defaults: false for reliability and Disabled for culling.
    RelayToMember(channelId, false, message, member, ECullingMode::Disabled, successCallback,
                  failureCallback);
}

void UNolvaBlueprintFunctionLibrary::DirectRelayMessageCulled(
    const UObject*, int32 channelId, const FNolvaRelayArg& message, const FNolvaRoomMember& member,
    ECullingMode cullingMode, const FNolvaRoomDirectRelayDelegate& successCallback,
    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    // The caller chooses the culling, but reliability is still fixed at false.
    RelayToMember(channelId, false, message, member, cullingMode, successCallback, failureCallback);
}

void UNolvaBlueprintFunctionLibrary::DirectRelayMessageCulledWithReliable(
    const UObject*, int32 channelId, bool isReliable, const FNolvaRelayArg& message,
    const FNolvaRoomMember& member, ECullingMode cullingMode,
    const FNolvaRoomDirectRelayDelegate& successCallback,
    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    RelayToMember(channelId, isReliable, message, member, cullingMode, successCallback, failureCallback);
}

// Here the caller sets reliability while culling stays Disabled, which completes the four
// combinations for direct relays.
void UNolvaBlueprintFunctionLibrary::DirectRelayMessageWithReliable(
    const UObject*, int32 channelId, bool isReliable, const FNolvaRelayArg& message,
    const FNolvaRoomMember& member, const FNolvaRoomDirectRelayDelegate& successCallback,
    const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    RelayToMember(channelId, isReliable, message, member, ECullingMode::Disabled, successCallback,
                  failureCallback);
}

FNolvaNetworkId UNolvaBlueprintFunctionLibrary::GetNetworkIdFromObject(const UObject*, const AActor* target)
{
    // The value -1 stands for no id, and it is the answer for a missing facade, a null target and
    // an actor without a network object alike.
    if (GetNetworkFacadeInstance() == nullptr || target == nullptr)
        return FNolvaNetworkId(-1);
    const std::optional<FNolvaActorNetworkObject> Found = FindActorNetworkObject(target);
    return FNolvaNetworkId(Found ? Found->Object->GetInstanceId() : -1);
}

AActor* UNolvaBlueprintFunctionLibrary::GetObjectFromNetworkId(const UObject* WorldContextObject,
                                                               FNolvaNetworkId networkId, int32 channel)
{
    // Only the StringId part of the record is used, so the lookup always goes through text and
    // ParseNetworkIdText.
    return GetObjectFromNetworkIdString(WorldContextObject, networkId.StringId, channel);
}

AActor* UNolvaBlueprintFunctionLibrary::GetObjectFromNetworkIdString(const UObject*, FString networkId,
                                                                     int32 channel)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // Text that is not a number is looked up as id 0, because the parser reports no failure. A
    // null result can mean a missing facade as well as whatever the facade answers for an unknown
    // id.
    return Facade != nullptr ? Facade->GetObjectFromNetworkId(ParseNetworkIdText(networkId), channel)
                             : nullptr;
}

int32 UNolvaBlueprintFunctionLibrary::GetSyncRTT(const UObject*, int32 channelId)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // Here -1 marks a missing facade, so callers should test for it before using the result as a
    // duration.
    return Facade != nullptr ? Facade->GetSyncRTT(channelId) : -1;
}

int32 UNolvaBlueprintFunctionLibrary::GetSyncTimePeriod(const UObject*, int32 channelId)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // Uses the same -1 as GetSyncRTT when there is no facade.
    return Facade != nullptr ? Facade->GetSyncTimePeriod(channelId) : -1;
}

FDateTime UNolvaBlueprintFunctionLibrary::GetSynchronizedTime(const UObject*, int32 channelId)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // The fallback is a static call, so it works without an instance. The caller receives a time
    // either way and cannot tell from the value whether it is the channel's synchronized time or
    // the system time.
    return Facade != nullptr ? Facade->GetSynchronizedTime(channelId) : UNolvaNetworkFacade::GetSystemTime();
}

bool UNolvaBlueprintFunctionLibrary::IsNetworkObjectManagerPaused(const UObject*, int32 channelId)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // A missing facade reads as not paused.
    return Facade != nullptr && Facade->IsNetworkObjectManagerPaused(channelId);
}

// Pausing applies to the given channel, and UnpauseNetworkObjectManager with the same channel id
// is its counterpart.
void UNolvaBlueprintFunctionLibrary::PauseNetworkObjectManager(const UObject*, int32 channelId)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->PauseNetworkObjectManager(channelId);
}

// The room relays repeat the pattern of the direct ones: this form fixes both reliability and
// culling, and the longer names open one or both to the caller.
void UNolvaBlueprintFunctionLibrary::RelayMessage(const UObject*, int32 channelId,
                                                  const FNolvaRelayArg& message,
                                                  const FNolvaRoomRelayDelegate& successCallback,
                                                  const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    RelayToRoom(channelId, false, message, ECullingMode::Disabled, successCallback, failureCallback);
}

void UNolvaBlueprintFunctionLibrary::RelayMessageCulled(const UObject*, int32 channelId,
                                                        const FNolvaRelayArg& message,
                                                        ECullingMode cullingMode,
                                                        const FNolvaRoomRelayDelegate& successCallback,
                                                        const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    RelayToRoom(channelId, false, message, cullingMode, successCallback, failureCallback);
}

void UNolvaBlueprintFunctionLibrary::RelayMessageCulledWithReliable(
    const UObject*, int32 channelId, bool isReliable, const FNolvaRelayArg& message, ECullingMode cullingMode,
    const FNolvaRoomRelayDelegate& successCallback, const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    // The fullest form, with nothing filled in. The helper takes reliability before the message
    // and culling after it, so the arguments keep that order.
    RelayToRoom(channelId, isReliable, message, cullingMode, successCallback, failureCallback);
}

void UNolvaBlueprintFunctionLibrary::RelayMessageWithReliable(
    const UObject*, int32 channelId, bool isReliable, const FNolvaRelayArg& message,
    const FNolvaRoomRelayDelegate& successCallback, const FNolvaErrorCodeFailureDelegate& failureCallback)
{
    RelayToRoom(channelId, isReliable, message, ECullingMode::Disabled, successCallback, failureCallback);
}

void UNolvaBlueprintFunctionLibrary::SendRpc(const UObject* WorldContextObject, const AActor* target,
                                             const FNolvaRoomMember& member, FString functionName,
                                             const TArray<FNolvaRelayArg>& args)
{
    // Each procedure call without Culled in its name forwards to its Culled twin with culling
    // Disabled, so a change to the sending belongs in the twin alone.
    SendRpcCulled(WorldContextObject, target, member, functionName, ECullingMode::Disabled, args);
}

void UNolvaBlueprintFunctionLibrary::SendRpcCulled(const UObject*, const AActor* target,
                                                   const FNolvaRoomMember& member, FString functionName,
                                                   ECullingMode cullingMode,
                                                   const TArray<FNolvaRelayArg>& args)
{
    // The lambda leaves the NetworkObject parameter unnamed because the receiver comes from the
    // member. If the model or its uid is null nothing is sent, and the caller gets no notice since
    // there is no failure delegate.
    CallOnTarget(
        target, functionName,
        [&](UNolvaNetworkFacade& Facade, int32 Channel, int64 Instance, int32 Procedure, NetworkObject&)
        {
            // A member without a kit model has no uid to address.
            if (std::shared_ptr<nolva::client::core::UID> To =
                    member.Model ? member.Model->GetUid() : nullptr)
                Facade.SendRpc(Channel, std::move(To), Instance, Procedure, cullingMode, args);
        });
}

void UNolvaBlueprintFunctionLibrary::SendRpcToAll(const UObject* WorldContextObject, const AActor* target,
                                                  FString functionName, const TArray<FNolvaRelayArg>& args)
{
    SendRpcToAllCulled(WorldContextObject, target, functionName, ECullingMode::Disabled, args);
}

void UNolvaBlueprintFunctionLibrary::SendRpcToAllCulled(const UObject*, const AActor* target,
                                                        FString functionName, ECullingMode cullingMode,
                                                        const TArray<FNolvaRelayArg>& args)
{
    // No receiver is passed, so the choice of who gets the call lies with the facade's
    // SendRpcToAll.
    CallOnTarget(
        target, functionName,
        [&](UNolvaNetworkFacade& Facade, int32 Channel, int64 Instance, int32 Procedure, NetworkObject&)
        { Facade.SendRpcToAll(Channel, Instance, Procedure, cullingMode, args); });
}

void UNolvaBlueprintFunctionLibrary::SendRpcToObjectOwner(const UObject* WorldContextObject,
                                                          const AActor* target, FString functionName,
                                                          const TArray<FNolvaRelayArg>& args)
{
    SendRpcToObjectOwnerCulled(WorldContextObject, target, functionName, ECullingMode::Disabled, args);
}

void UNolvaBlueprintFunctionLibrary::SendRpcToObjectOwnerCulled(const UObject*, const AActor* target,
                                                                FString functionName,
                                                                ECullingMode cullingMode,
                                                                const TArray<FNolvaRelayArg>& args)
{
    // This is the one form that uses the NetworkObject argument: the owner's uid is read from it
    // at the moment of the call, so a later change of owner does not affect a call already made.
    // From there it takes the same facade SendRpc as a call to a named member.
    CallOnTarget(target, functionName,
                 [&](UNolvaNetworkFacade& Facade, int32 Channel, int64 Instance, int32 Procedure,
                     NetworkObject& Object)
                 { Facade.SendRpc(Channel, Object.GetOwnerUid(), Instance, Procedure, cullingMode, args); });
}

void UNolvaBlueprintFunctionLibrary::SendRpcToOtherMembers(const UObject* WorldContextObject,
                                                           const AActor* target, FString functionName,
                                                           const TArray<FNolvaRelayArg>& args)
{
    SendRpcToOtherMembersCulled(WorldContextObject, target, functionName, ECullingMode::Disabled, args);
}

void UNolvaBlueprintFunctionLibrary::SendRpcToOtherMembersCulled(const UObject*, const AActor* target,
                                                                 FString functionName,
                                                                 ECullingMode cullingMode,
                                                                 const TArray<FNolvaRelayArg>& args)
{
    // Differs from SendRpcToAllCulled only in the facade operation; which member counts as the
    // sender to leave out is not decided here.
    CallOnTarget(
        target, functionName,
        [&](UNolvaNetworkFacade& Facade, int32 Channel, int64 Instance, int32 Procedure, NetworkObject&)
        { Facade.SendRpcToOtherMembers(Channel, Instance, Procedure, cullingMode, args); });
}

void UNolvaBlueprintFunctionLibrary::SendRpcToRoomOwner(const UObject* WorldContextObject,
                                                        const AActor* target, FString functionName,
                                                        const TArray<FNolvaRelayArg>& args)
{
    SendRpcToRoomOwnerCulled(WorldContextObject, target, functionName, ECullingMode::Disabled, args);
}

void UNolvaBlueprintFunctionLibrary::SendRpcToRoomOwnerCulled(const UObject*, const AActor* target,
                                                              FString functionName, ECullingMode cullingMode,
                                                              const TArray<FNolvaRelayArg>& args)
{
    // The room owner is left for the facade to find, with only the channel to go by. The object's
    // owner, in contrast, is looked up on the object itself in SendRpcToObjectOwnerCulled.
    CallOnTarget(
        target, functionName,
        [&](UNolvaNetworkFacade& Facade, int32 Channel, int64 Instance, int32 Procedure, NetworkObject&)
        { Facade.SendRpcToRoomOwner(Channel, Instance, Procedure, cullingMode, args); });
}

// The period is passed on without a range check, so zero and negative values reach the facade as
// they are.
void UNolvaBlueprintFunctionLibrary::SetSyncTimePeriod(const UObject*, int32 channelId, int32 period)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->SetSyncTimePeriod(channelId, period);
}

void UNolvaBlueprintFunctionLibrary::UnpauseNetworkObjectManager(const UObject*, int32 channelId)
{
    if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
        Facade->UnpauseNetworkObjectManager(channelId);
}
