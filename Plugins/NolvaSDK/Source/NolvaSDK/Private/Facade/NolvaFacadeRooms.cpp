// The facade's operations on the room of one channel: create, join, random join, searches, leave, delete,
// set, set member, kick, and the synchronous reads of the current room.
#include "NolvaNetworkFacade.h"

#include "NolvaSDKTables.h"
#include "NolvaUtf8.h"
#include "Records/NolvaRecordFill.h"
#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/match/MatchRoomData.h"
#include "client/room/error/RoomErrorCode.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

#include <set>
#include <string>
#include <utility>

namespace
{

namespace network = nolva::client::ingame::network;
namespace object = nolva::net::object;
using nolva::client::core::util::PropertyMap;
using nolva::client::match::room::model::CustomizableMatchRoom;
using nolva::client::match::room::model::CustomizableMatchRoomMember;

// The map a create, join or set request carries: reserved names as fields of the model, every other entry
// under "properties" (an object map keyed by string objects). The values are shared, never copied; the
// "properties" entry is there also when no custom property is.
PropertyMap ToRequestPropertyMap(const FNolvaPropertyMap& Properties, const std::set<std::string>& Reserved)
{
    PropertyMap Result;
    auto Custom = std::make_shared<object::ObjectMapObject>();
    for (const auto& [Name, Value] : Properties.Get())
    {
        if (Reserved.count(Name) != 0)
            Result.emplace(Name, Value);
        else
            Custom->m_value.emplace(std::make_shared<object::StringObject>(Name), Value);
    }
    Result.emplace("properties", std::move(Custom));
    return Result;
}

// A handle's object of the wanted class, or none: a handle of another kind means no condition or order.
template <class T>
std::shared_ptr<T> HeldAs(const std::shared_ptr<object::Object>& Held)
{
    if (!Held || !Held->IsInstanceOf(object::MetaClassT<T>::GetInstance()))
        return nullptr;
    return std::static_pointer_cast<T>(Held);
}

template <class T, class From>
std::shared_ptr<T> ModelAs(const std::shared_ptr<From>& Model)
{
    return HeldAs<T>(std::static_pointer_cast<object::Object>(Model));
}

using ConnectionFailure = network::ContextualFailureEventArgs<network::RoomServerConnection>;
using ContextFailure = network::ContextualFailureEventArgs<network::RoomContext>;

} // namespace

template <class KitFailure>
std::function<void(KitFailure)>
UNolvaNetworkFacade::ReportWhileLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Self,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    return [Self, OnFailure](KitFailure Failure)
    {
        if (IsLive(Self))
            ReportKitFailure(OnFailure, Failure);
    };
}

template <class KitArgs, class Delegate>
std::function<void(KitArgs)>
UNolvaNetworkFacade::AnswerChannelWhileLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Self, int32 ChannelId,
                                            const Delegate& OnSuccess)
{
    return [Self, ChannelId, OnSuccess](KitArgs)
    {
        if (IsLive(Self))
            OnSuccess.ExecuteIfBound(ChannelId);
    };
}

UNolvaNetworkFacade::FRoomConnectionPtr UNolvaNetworkFacade::GetConnectedRoomServer(int32 ChannelId) const
{
    const auto Entry = RoomServerConnections.find(ChannelId);
    if (Entry == RoomServerConnections.end() || !Entry->second || !Entry->second->IsConnected())
        return nullptr;
    return Entry->second;
}

UNolvaNetworkFacade::FRoomConnectionPtr
UNolvaNetworkFacade::ConnectedRoomServerOrReport(int32 ChannelId,
                                                 const FNolvaErrorCodeFailureDelegate& OnFailure) const
{
    FRoomConnectionPtr Connection = GetConnectedRoomServer(ChannelId);
    if (!Connection)
        ReportPluginFailure(OnFailure, NolvaPluginError::NoConnectedRoomServer);
    return Connection;
}

UNolvaNetworkFacade::FRoomContextPtr
UNolvaNetworkFacade::RoomContextOrReport(int32 ChannelId,
                                         const FNolvaErrorCodeFailureDelegate& OnFailure) const
{
    FRoomContextPtr Context = GetRoomContext(ChannelId);
    if (!Context)
        ReportPluginFailure(OnFailure, NolvaPluginError::NoRoomContext);
    return Context;
}

std::function<void(UNolvaNetworkFacade::FRoomContextPtr)>
UNolvaNetworkFacade::RegisterWhileLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Self, int32 ChannelId,
                                       const FNolvaRoomContextOpenDelegate& OnSuccess,
                                       const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    return [Self, ChannelId, OnSuccess, OnFailure](FRoomContextPtr Context)
    {
        if (IsLive(Self))
            Self->OnRoomContextReady(ChannelId, Context, OnSuccess, OnFailure);
    };
}

void UNolvaNetworkFacade::OnRoomContextReady(int32 ChannelId, const FRoomContextPtr& Context,
                                             const FNolvaRoomContextOpenDelegate& OnSuccess,
                                             const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    if (TryAddRoomContext(ChannelId, Context))
    {
        // An open listener may have stopped the network.
        if (Client)
            OnSuccess.ExecuteIfBound(ChannelId);
        return;
    }
    // Nobody could reach the room through this channel: the member must not stay in it.
    if (Context)
        Context->Leave(nullptr, nullptr, nullptr);
    ReportPluginFailure(OnFailure, NolvaPluginError::RoomContextTaken);
}

void UNolvaNetworkFacade::CreateRoom(int32 ChannelId, const FNolvaPropertyMap& RoomProperties,
                                     const FNolvaPropertyMap& MemberProperties, bool PauseNetworkObjects,
                                     const FNolvaRoomContextOpenDelegate& OnSuccess,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    if (GetRoomContext(ChannelId))
        return ReportPluginFailure(OnFailure, NolvaPluginError::RoomContextTaken);
    const FRoomConnectionPtr Connection = ConnectedRoomServerOrReport(ChannelId, OnFailure);
    if (!Connection)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Connection->CreateRoom(
        ToRequestPropertyMap(RoomProperties, NolvaSDKTables::ReservedRoomPropertyNames),
        ToRequestPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames),
        PauseNetworkObjects, RegisterWhileLive(Self, ChannelId, OnSuccess, OnFailure),
        ReportWhileLive<ConnectionFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::JoinRoom(int32 ChannelId, int32 RoomId, const FNolvaPropertyMap& MemberProperties,
                                   const FString& Password, bool PauseNetworkObjects,
                                   const FNolvaRoomContextOpenDelegate& OnSuccess,
                                   const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    if (GetRoomContext(ChannelId))
        return ReportPluginFailure(OnFailure, NolvaPluginError::RoomContextTaken);
    const FRoomConnectionPtr Connection = ConnectedRoomServerOrReport(ChannelId, OnFailure);
    if (!Connection)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Connection->JoinRoom(
        static_cast<int64>(RoomId),
        ToRequestPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames),
        ToUtf8(Password), PauseNetworkObjects, RegisterWhileLive(Self, ChannelId, OnSuccess, OnFailure),
        ReportWhileLive<ConnectionFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::JoinRandomRoom(int32 ChannelId, const FNolvaCondition& Condition,
                                         const FNolvaPropertyMap& MemberProperties, bool PauseNetworkObjects,
                                         const FNolvaRoomContextOpenDelegate& OnSuccess,
                                         const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomConnectionPtr Connection = ConnectedRoomServerOrReport(ChannelId, OnFailure);
    if (!Connection)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Connection->JoinRandomRoom(
        ToRequestPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames),
        HeldAs<network::RoomServerConnection::Condition>(Condition.Condition), PauseNetworkObjects,
        RegisterWhileLive(Self, ChannelId, OnSuccess, OnFailure),
        ReportWhileLive<ConnectionFailure>(Self, OnFailure), nullptr);
}

namespace
{

network::RoomServerConnection::SearchCallback AnswerRooms(std::function<bool()> Live,
                                                          const FNolvaRoomSearchDelegate& OnSuccess)
{
    return [Live = std::move(Live), OnSuccess](network::RoomSearchEventArgs Found)
    {
        if (!Live())
            return;
        TArray<FNolvaRoom> Rooms;
        Rooms.Reserve(static_cast<int32>(Found.m_rooms.size()));
        for (const auto& Room : Found.m_rooms)
        {
            FNolvaRoom Converted(Room);
            Rooms.Add(std::move(Converted));
        }
        OnSuccess.ExecuteIfBound(Rooms);
    };
}

} // namespace

void UNolvaNetworkFacade::SearchRoom(int32 ChannelId, int32 Limit, int32 Offset,
                                     const FNolvaCondition& Condition, const FNolvaOrder& Order,
                                     const FNolvaRoomSearchDelegate& OnSuccess,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomConnectionPtr Connection = ConnectedRoomServerOrReport(ChannelId, OnFailure);
    if (!Connection)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Connection->SearchRoom(HeldAs<network::RoomServerConnection::Condition>(Condition.Condition),
                           HeldAs<network::RoomServerConnection::Order>(Order.Order), Limit, Offset,
                           AnswerRooms([Self] { return IsLive(Self); }, OnSuccess),
                           ReportWhileLive<ConnectionFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::SearchJoinableRoom(int32 ChannelId, int32 Limit, int32 Offset,
                                             const FNolvaCondition& Condition, const FNolvaOrder& Order,
                                             const FNolvaRoomSearchDelegate& OnSuccess,
                                             const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomConnectionPtr Connection = ConnectedRoomServerOrReport(ChannelId, OnFailure);
    if (!Connection)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Connection->SearchJoinableRoom(HeldAs<network::RoomServerConnection::Condition>(Condition.Condition),
                                   HeldAs<network::RoomServerConnection::Order>(Order.Order), Limit, Offset,
                                   AnswerRooms([Self] { return IsLive(Self); }, OnSuccess),
                                   ReportWhileLive<ConnectionFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::LeaveRoom(int32 ChannelId, const FNolvaRoomLeaveDelegate& OnSuccess,
                                    const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomContextPtr Context = RoomContextOrReport(ChannelId, OnFailure);
    if (!Context)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Context->Leave(AnswerChannelWhileLive<network::RoomLeaveEventArgs>(Self, ChannelId, OnSuccess),
                   ReportWhileLive<ContextFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::DeleteRoom(int32 ChannelId, const FNolvaRoomDeleteDelegate& OnSuccess,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomContextPtr Context = RoomContextOrReport(ChannelId, OnFailure);
    if (!Context)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Context->DeleteRoom(AnswerChannelWhileLive<network::RoomDeleteEventArgs>(Self, ChannelId, OnSuccess),
                        ReportWhileLive<ContextFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::SetRoom(int32 ChannelId, const FNolvaPropertyMap& RoomProperties,
                                  const FNolvaRoomSetDelegate& OnSuccess,
                                  const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomContextPtr Context = RoomContextOrReport(ChannelId, OnFailure);
    if (!Context)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Context->SetRoom(ToRequestPropertyMap(RoomProperties, NolvaSDKTables::ReservedRoomPropertyNames),
                     AnswerChannelWhileLive<network::RoomSetEventArgs>(Self, ChannelId, OnSuccess),
                     ReportWhileLive<ContextFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::SetRoomMember(int32 ChannelId, const FNolvaPropertyMap& MemberProperties,
                                        const FNolvaRoomMemberSetDelegate& OnSuccess,
                                        const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomContextPtr Context = RoomContextOrReport(ChannelId, OnFailure);
    if (!Context)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Context->SetRoomMember(
        ToRequestPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames),
        AnswerChannelWhileLive<network::RoomMemberSetEventArgs>(Self, ChannelId, OnSuccess),
        ReportWhileLive<ContextFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::KickRoomMember(int32 ChannelId, const FNolvaRoomMember& Member,
                                         const FNolvaRoomMemberKickDelegate& OnSuccess,
                                         const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    if (!Context)
        return ReportPluginFailure(OnFailure, NolvaPluginError::NoRoomContext);
    if (!Member.Model)
    {
        OnFailure.ExecuteIfBound(nolva::client::room::error::RoomMemberNotFound,
                                 ENolvaErrorCategory::NolvaClient);
        return;
    }
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Context->KickRoomMember(
        Member.Model->GetUid(),
        AnswerChannelWhileLive<network::RoomMemberKickEventArgs>(Self, ChannelId, OnSuccess),
        ReportWhileLive<ContextFailure>(Self, OnFailure), nullptr);
}

std::shared_ptr<nolva::client::match::MatchRoomData>
UNolvaNetworkFacade::GetCurrentRoomData(int32 ChannelId) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    return Context ? Context->GetRoom() : nullptr;
}

FNolvaRoom UNolvaNetworkFacade::GetCurrentRoom(int32 ChannelId) const
{
    const auto Data = GetCurrentRoomData(ChannelId);
    return Data ? FNolvaRoom(ModelAs<CustomizableMatchRoom>(Data->GetMatchRoom())) : FNolvaRoom();
}

FNolvaRoomMember UNolvaNetworkFacade::GetCurrentRoomMember(int32 ChannelId) const
{
    const auto Data = GetCurrentRoomData(ChannelId);
    return Data ? FNolvaRoomMember(ModelAs<CustomizableMatchRoomMember>(Data->GetJoinedMatchRoomMember()))
                : FNolvaRoomMember();
}

FNolvaRoomMember UNolvaNetworkFacade::GetCurrentRoomMemberById(int32 ChannelId, int32 MemberId) const
{
    const auto Data = GetCurrentRoomData(ChannelId);
    if (!Data)
        return FNolvaRoomMember();
    // A copy: the member map may change while the struct is being made.
    const nolva::client::room::MemberMap Members = Data->GetMembers();
    for (const auto& [Uid, Member] : Members)
        if (Member && NolvaRecordFill::LowBits(Member->GetPrimaryKey()) == MemberId)
            return FNolvaRoomMember(ModelAs<CustomizableMatchRoomMember>(Member));
    return FNolvaRoomMember();
}

TArray<FNolvaRoomMember> UNolvaNetworkFacade::GetCurrentRoomMembers(int32 ChannelId) const
{
    TArray<FNolvaRoomMember> Result;
    const auto Data = GetCurrentRoomData(ChannelId);
    if (!Data)
        return Result;
    const nolva::client::room::MemberMap Members = Data->GetMembers();
    for (const auto& [Uid, Member] : Members)
    {
        FNolvaRoomMember Converted(ModelAs<CustomizableMatchRoomMember>(Member));
        Result.Add(std::move(Converted));
    }
    return Result;
}

bool UNolvaNetworkFacade::IsRoomOwner(int32 ChannelId) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    return Context && Context->IsRoomOwner();
}
