// The facade's relays, procedure calls, network-object lookups, instantiation pause and clock, each on the
// room context of one channel.
#include "Facade/NolvaActorNetworkObject.h"
#include "Facade/NolvaFacadeCallbacks.h"
#include "GameFramework/Actor.h"
#include "NolvaNetworkFacade.h"
#include "NolvaUtf8.h"
#include "client/core/UID.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/RoomData.h"
#include "client/room/error/RoomErrorCode.h"
#include "net/object/SuperFastHash.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <string>

namespace
{

using nolva::client::core::error::ErrorCategory;
using nolva::client::ingame::network::ContextualFailureEventArgs;
using nolva::client::ingame::network::RoomContext;
using nolva::client::ingame::network::RoomDirectRelayEventArgs;
using nolva::client::ingame::network::RoomRelayEventArgs;

// Every culling mode but Disabled is the kit's mode 1.
constexpr std::int32_t KitCulledMode = 1;

// Keeps the order of the arguments, which is all that ties a value to its parameter on the
// receiving side. An empty array gives an empty list.
nolva::net::object::ObjectVector ToArgumentList(const TArray<FNolvaRelayArg>& Args)
{
    nolva::net::object::ObjectVector List;
    List.reserve(static_cast<size_t>(Args.Num()));
    for (const FNolvaRelayArg& Arg : Args)
        List.push_back(Arg.Value);
    return List;
}

using RelayFailure = ContextualFailureEventArgs<RoomContext>;

} // namespace

void UNolvaNetworkFacade::Relay(int32 ChannelId, bool IsReliable, const FNolvaRelayArg& Message,
                                ECullingMode CullingMode, const FNolvaRoomRelayDelegate& OnSuccess,
                                const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // A missing room context is reported inside this call, so the early return leaves no caller
    // without an answer.
    const FRoomContextPtr Context = RoomContextOrReport(ChannelId, OnFailure);
    if (!Context)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    // On success the delegate gets only the channel id; the kit's event arguments are dropped.
    auto Success = AnswerChannelWhileLive<RoomRelayEventArgs>(Self, ChannelId, OnSuccess);
    auto Failure = ReportWhileLive<RelayFailure>(Self, OnFailure);
    // Only Disabled takes the plain send. The other modes are not told apart here, unlike in the
    // procedure calls below, which pass the mode's own number.
    if (CullingMode != ECullingMode::Disabled)
        Context->SendRoomRelayCulled(IsReliable, Message.Value, KitCulledMode, std::move(Success),
                                     std::move(Failure), nullptr);
    else
        Context->SendRoomRelay(IsReliable, Message.Value, std::move(Success), std::move(Failure), nullptr);
}

void UNolvaNetworkFacade::DirectRelay(int32 ChannelId, bool IsReliable, const FNolvaRelayArg& Message,
                                      const FNolvaRoomMember& Member, ECullingMode CullingMode,
                                      const FNolvaRoomDirectRelayDelegate& OnSuccess,
                                      const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomContextPtr Context = RoomContextOrReport(ChannelId, OnFailure);
    if (!Context)
        return;
    // The receiver is addressed by UID alone, so a member record without a model, such as a
    // default one, and a model without a UID both end in RoomMemberNotFound.
    std::shared_ptr<nolva::client::core::UID> To = Member.Model ? Member.Model->GetUid() : nullptr;
    if (!To)
    {
        // Nothing is sent in this case: the facade raises the kit's room error itself, under the
        // client category.
        OnFailure.ExecuteIfBound(nolva::client::room::error::RoomMemberNotFound,
                                 ToNolvaErrorCategory(ErrorCategory::Client));
        return;
    }
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    auto Success = AnswerChannelWhileLive<RoomDirectRelayEventArgs>(Self, ChannelId, OnSuccess);
    auto Failure = ReportWhileLive<RelayFailure>(Self, OnFailure);
    if (CullingMode != ECullingMode::Disabled)
        Context->SendRoomDirectRelayCulled(IsReliable, std::move(To), Message.Value, KitCulledMode,
                                           std::move(Success), std::move(Failure), nullptr);
    else
        Context->SendRoomDirectRelay(IsReliable, std::move(To), Message.Value, std::move(Success),
                                     std::move(Failure), nullptr);
}

namespace
{

// The context's RPC manager when a call can go out at all.
std::shared_ptr<nolva::client::ingame::rpc::RpcManager>
CallableRpcManager(const UNolvaNetworkFacade::FRoomContextPtr& Context, int64 InstanceId)
{
    // The condition groups as (Context and id not -1), so a null context is never dereferenced. An
    // instance id of -1 gives no manager, and the callers below then do nothing.
    return Context && InstanceId != -1 ? Context->GetRpcManager() : nullptr;
}

} // namespace

void UNolvaNetworkFacade::SendRpc(int32 ChannelId, std::shared_ptr<nolva::client::core::UID> To,
                                  int64 InstanceId, int32 ProcedureId, ECullingMode CullingMode,
                                  const TArray<FNolvaRelayArg>& Args)
{
    // Procedure calls have no failure delegate, so without a room or with an id of -1 the call is
    // dropped silently. That is why GetRoomContext is used here and not RoomContextOrReport.
    if (const auto Rpc = CallableRpcManager(GetRoomContext(ChannelId), InstanceId))
        Rpc->Send(std::move(To), InstanceId, ProcedureId, static_cast<std::int32_t>(CullingMode),
                  ToArgumentList(Args));
}

void UNolvaNetworkFacade::SendRpcToAll(int32 ChannelId, int64 InstanceId, int32 ProcedureId,
                                       ECullingMode CullingMode, const TArray<FNolvaRelayArg>& Args)
{
    if (const auto Rpc = CallableRpcManager(GetRoomContext(ChannelId), InstanceId))
        Rpc->Broadcast(InstanceId, ProcedureId, static_cast<std::int32_t>(CullingMode), ToArgumentList(Args));
}

void UNolvaNetworkFacade::SendRpcToOtherMembers(int32 ChannelId, int64 InstanceId, int32 ProcedureId,
                                                ECullingMode CullingMode, const TArray<FNolvaRelayArg>& Args)
{
    // The same guard and argument list as in SendRpc, but without a UID: the manager's method
    // decides who receives the call.
    if (const auto Rpc = CallableRpcManager(GetRoomContext(ChannelId), InstanceId))
        Rpc->BroadcastToOthers(InstanceId, ProcedureId, static_cast<std::int32_t>(CullingMode),
                               ToArgumentList(Args));
}

void UNolvaNetworkFacade::SendRpcToRoomOwner(int32 ChannelId, int64 InstanceId, int32 ProcedureId,
                                             ECullingMode CullingMode, const TArray<FNolvaRelayArg>& Args)
{
    if (const auto Rpc = CallableRpcManager(GetRoomContext(ChannelId), InstanceId))
        Rpc->SendToRoomOwner(InstanceId, ProcedureId, static_cast<std::int32_t>(CullingMode),
                             ToArgumentList(Args));
}

void UNolvaNetworkFacade::RegisterRpc(int32 ChannelId, int64 InstanceId,
                                      std::shared_ptr<nolva::client::ingame::rpc::RpcProcedure> Procedure)
{
    // Takes effect only while the channel has a room context. A procedure registered before the
    // room is open is not remembered for later.
    if (const auto Rpc = CallableRpcManager(GetRoomContext(ChannelId), InstanceId))
        Rpc->RegisterProcedure(InstanceId, std::move(Procedure));
}

void UNolvaNetworkFacade::UnregisterNetworkObject(int32 ChannelId, int64 InstanceId)
{
    // Does not go through CallableRpcManager, so the id is passed on whatever its value, -1
    // included; only a missing context or manager stops it.
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    if (const auto Rpc = Context ? Context->GetRpcManager() : nullptr)
        Rpc->UnregisterProcedures(InstanceId);
}

AActor* UNolvaNetworkFacade::GetObjectFromNetworkId(int64 InstanceId, int32 ChannelId) const
{
    // Walks from channel to context, to object manager, to object, to actor. A null at any step
    // falls through the rest and ends as a null result.
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    const auto Objects = Context ? Context->GetNetworkObjectManager() : nullptr;
    const auto Object = Objects ? Objects->FindByInstanceId(InstanceId) : nullptr;
    AActor* Actor = Object ? FindNetworkObjectActor(*Object) : nullptr;
    // The object refers to its actor weakly, so the actor may be on its way to destruction; such
    // an actor is returned as null.
    return IsValid(Actor) ? Actor : nullptr;
}

FNolvaRoomMember
UNolvaNetworkFacade::GetRoomMemberOfObject(int32 ChannelId,
                                           std::shared_ptr<nolva::client::core::UID> OwnerUid) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    const auto RoomClient = Context ? Context->GetRoomClient() : nullptr;
    const auto RoomData = RoomClient ? RoomClient->GetRoomData() : nullptr;
    // Tested before the lookup, so a null UID is never used as a key. The result is the same
    // default record as for a member who is not in the room.
    if (!OwnerUid || !RoomData)
        return FNolvaRoomMember();
    // A local copy, which also keeps the iterator below valid until the record is made.
    const nolva::client::room::MemberMap Members = RoomData->GetMembers();
    const auto Found = Members.find(OwnerUid);
    return Found != Members.end()
               ? FNolvaRoomMember(
                     NolvaFacadeCallbacks::ModelAs<
                         nolva::client::match::room::model::CustomizableMatchRoomMember>(Found->second))
               : FNolvaRoomMember();
}

void UNolvaNetworkFacade::PauseNetworkObjectManager(int32 ChannelId)
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    // Acts on the current room's manager alone. Without a room nothing is remembered; a room to be
    // opened paused needs the pause flag of the create or join call.
    if (const auto Objects = Context ? Context->GetNetworkObjectManager() : nullptr)
        Objects->PauseInstantiation();
}

void UNolvaNetworkFacade::UnpauseNetworkObjectManager(int32 ChannelId)
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    if (const auto Objects = Context ? Context->GetNetworkObjectManager() : nullptr)
        Objects->ResumeInstantiation();
}

bool UNolvaNetworkFacade::IsNetworkObjectManagerPaused(int32 ChannelId) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    const auto Objects = Context ? Context->GetNetworkObjectManager() : nullptr;
    // False also when the channel has no room, so it does not prove that objects are being
    // instantiated.
    return Objects && Objects->IsDeferringInstantiation();
}

int32 UNolvaNetworkFacade::GetSyncRTT(int32 ChannelId) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    const auto Clock = Context ? Context->GetSyncTimeClient() : nullptr;
    // -1 stands for a channel without a sync clock, which keeps it apart from a measured time of
    // 0.
    return Clock ? Clock->GetRoundTripTime() : -1;
}

int32 UNolvaNetworkFacade::GetSyncTimePeriod(int32 ChannelId) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    const auto Clock = Context ? Context->GetSyncTimeClient() : nullptr;
    return Clock ? Clock->GetPeriod() : -1;
}

void UNolvaNetworkFacade::SetSyncTimePeriod(int32 ChannelId, int32 Period)
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    // Without a room the period is dropped, not stored, so it has to be set after the room has
    // opened.
    if (const auto Clock = Context ? Context->GetSyncTimeClient() : nullptr)
        Clock->SetPeriod(Period);
}

FDateTime UNolvaNetworkFacade::GetSynchronizedTime(int32 ChannelId) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    const auto Clock = Context ? Context->GetSyncTimeClient() : nullptr;
    // FDateTime counts 100-nanosecond ticks from the year 1, while the kit's time is counted from
    // the Unix epoch, hence the offset. A kit time of 0 becomes 1970-01-01 00:00:00, and
    // 10,000,000 becomes one second later. Without a sync clock the local system time is returned
    // instead.
    return Clock ? FDateTime(Clock->GetServerTime() + FDateTime::UnixEpochTicks) : GetSystemTime();
}

FDateTime UNolvaNetworkFacade::GetSystemTime()
{
    return FDateTime(nolva::net::util::Clock::RealSystemTicks() + FDateTime::UnixEpochTicks);
}

int32 UNolvaNetworkFacade::ProcedureIdOf(const FString& FunctionName)
{
    // The id comes from the UTF-8 bytes of the name alone, so sender and receiver reach the same
    // number without exchanging it. Renaming a function changes its id, and as with any hash two
    // names can share one.
    return nolva::net::object::SuperFastHash(ToUtf8(FunctionName));
}
