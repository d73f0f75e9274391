// The facade's operations on the room of one channel: create, join, random join, searches, leave, delete,
// set, set member, kick, and the synchronous reads of the current room.
#include "NolvaNetworkFacade.h"

#include "Facade/NolvaFacadeCallbacks.h"
#include "NolvaSDKTables.h"
#include "NolvaUtf8.h"
#include "Records/NolvaRecordFill.h"
#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/match/MatchRoomData.h"
#include "client/room/error/RoomErrorCode.h"

#include <string>
#include <utility>

namespace
{

namespace network = nolva::client::ingame::network;
using nolva::client::match::room::model::CustomizableMatchRoom;
using nolva::client::match::room::model::CustomizableMatchRoomMember;
using NolvaFacadeCallbacks::ModelAs;

using ConnectionFailure = network::ContextualFailureEventArgs<network::RoomServerConnection>;
using ContextFailure = network::ContextualFailureEventArgs<network::RoomContext>;

} // namespace

UNolvaNetworkFacade::FRoomConnectionPtr UNolvaNetworkFacade::GetConnectedRoomServer(int32 ChannelId) const
{
    // Looked up with find, which adds no empty entry for an unknown channel and is allowed in a
    // const method.
    const auto Entry = RoomServerConnections.find(ChannelId);
    // The order matters: the end test guards the entry and the null test guards the call. An
    // unknown channel, an empty entry and a lost connection all look the same to the caller.
    if (Entry == RoomServerConnections.end() || !Entry->second || !Entry->second->IsConnected())
        return nullptr;
    return Entry->second;
}

UNolvaNetworkFacade::FRoomConnectionPtr
UNolvaNetworkFacade::ConnectedRoomServerOrReport(int32 ChannelId,
                                                 const FNolvaErrorCodeFailureDelegate& OnFailure) const
{
    // Reports at most once and still returns the null pointer, so callers just return on null and
    // must not report again.
    FRoomConnectionPtr Connection = GetConnectedRoomServer(ChannelId);
    if (!Connection)
        ReportPluginFailure(OnFailure, NolvaPluginError::NoConnectedRoomServer);
    return Connection;
}

UNolvaNetworkFacade::FRoomContextPtr
UNolvaNetworkFacade::RoomContextOrReport(int32 ChannelId,
                                         const FNolvaErrorCodeFailureDelegate& OnFailure) const
{
    // Asks only whether the channel has a room context, not whether the server connection behind
    // it is still up.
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
    // The success callback handed to the kit for a create or join on a channel's connection. It
    // copies the delegates, because the caller's references are gone by the time the kit answers.
    return [Self, ChannelId, OnSuccess, OnFailure](FRoomContextPtr Context)
    {
        if (IsLive(Self))
            Self->OnRoomContextReady(ChannelId, Context, OnSuccess, OnFailure);
    };
}

// Last step of each create and join: ties the new room to the channel and only then tells the
// caller. When the channel cannot take it, the room is left again and the caller gets a failure,
// although the kit's request succeeded.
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
    // Also the answer when the kit delivers no context and the registration is refused.
    ReportPluginFailure(OnFailure, NolvaPluginError::RoomContextTaken);
}

UNolvaNetworkFacade::FRoomConnectionPtr
UNolvaNetworkFacade::ConnectionForNewRoom(int32 ChannelId,
                                          const FNolvaErrorCodeFailureDelegate& OnFailure) const
{
    // The room is asked about before the connection, so a channel that has both a room and a dead
    // connection reports RoomContextTaken. The caller gets one error, not two.
    if (GetRoomContext(ChannelId))
    {
        ReportPluginFailure(OnFailure, NolvaPluginError::RoomContextTaken);
        return nullptr;
    }
    return ConnectedRoomServerOrReport(ChannelId, OnFailure);
}

// Expects a connection that the caller has checked and does not test it for null. Both CreateRoom
// and the node-room create end here, so the two treat properties and callbacks alike.
void UNolvaNetworkFacade::CreateRoomOn(const FRoomConnectionPtr& Connection, int32 ChannelId,
                                       const FNolvaPropertyMap& RoomProperties,
                                       const FNolvaPropertyMap& MemberProperties, bool bPauseNetworkObjects,
                                       const FNolvaRoomContextOpenDelegate& OnSuccess,
                                       const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    // Room and member properties are converted with different lists of reserved names; exchanging
    // the lists would apply the wrong rules to each map. The channel is not claimed here: two
    // creates started on a free channel both get this far, and it is settled in OnRoomContextReady
    // when they are answered.
    Connection->CreateRoom(
        ToKitPropertyMap(RoomProperties, NolvaSDKTables::ReservedRoomPropertyNames),
        ToKitPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames),
        bPauseNetworkObjects, RegisterWhileLive(Self, ChannelId, OnSuccess, OnFailure),
        ReportWhileLive<ConnectionFailure>(Self, OnFailure), nullptr);
}

// Takes the room id at 64 bits, since the node-room join may pass the kit's full id. Like
// CreateRoomOn it expects a checked connection.
void UNolvaNetworkFacade::JoinRoomOn(const FRoomConnectionPtr& Connection, int32 ChannelId, int64 RoomId,
                                     const FNolvaPropertyMap& MemberProperties, const std::string& Password,
                                     bool bPauseNetworkObjects,
                                     const FNolvaRoomContextOpenDelegate& OnSuccess,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Connection->JoinRoom(
        RoomId, ToKitPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames), Password,
        bPauseNetworkObjects, RegisterWhileLive(Self, ChannelId, OnSuccess, OnFailure),
        ReportWhileLive<ConnectionFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::CreateRoom(int32 ChannelId, const FNolvaPropertyMap& RoomProperties,
                                     const FNolvaPropertyMap& MemberProperties, bool PauseNetworkObjects,
                                     const FNolvaRoomContextOpenDelegate& OnSuccess,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // A null connection has been reported already, so no else branch is needed.
    if (const FRoomConnectionPtr Connection = ConnectionForNewRoom(ChannelId, OnFailure))
        CreateRoomOn(Connection, ChannelId, RoomProperties, MemberProperties, PauseNetworkObjects, OnSuccess,
                     OnFailure);
}

void UNolvaNetworkFacade::JoinRoom(int32 ChannelId, int32 RoomId, const FNolvaPropertyMap& MemberProperties,
                                   const FString& Password, bool PauseNetworkObjects,
                                   const FNolvaRoomContextOpenDelegate& OnSuccess,
                                   const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // The id arrives as an int32 and widening it brings no lost bits back: a room whose kit id is
    // 4294967301 (2^32 + 5) shows as 5 in its low 32 bits, and 5 is what would be sent here.
    // JoinNodeRoom reads the full id from the record's model.
    if (const FRoomConnectionPtr Connection = ConnectionForNewRoom(ChannelId, OnFailure))
        JoinRoomOn(Connection, ChannelId, static_cast<int64>(RoomId), MemberProperties, ToUtf8(Password),
                   PauseNetworkObjects, OnSuccess, OnFailure);
}

void UNolvaNetworkFacade::JoinRandomRoom(int32 ChannelId, const FNolvaCondition& Condition,
                                         const FNolvaPropertyMap& MemberProperties, bool PauseNetworkObjects,
                                         const FNolvaRoomContextOpenDelegate& OnSuccess,
                                         const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // Only the connection is checked in advance. Whether the channel can take the room is settled
    // when the answer comes, in OnRoomContextReady.
    const FRoomConnectionPtr Connection = ConnectedRoomServerOrReport(ChannelId, OnFailure);
    if (!Connection)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Connection->JoinRandomRoom(
        ToKitPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames),
        Condition.Condition, PauseNetworkObjects, RegisterWhileLive(Self, ChannelId, OnSuccess, OnFailure),
        ReportWhileLive<ConnectionFailure>(Self, OnFailure), nullptr);
}

namespace
{

// Builds the success callback shared by both room searches. The liveness test comes in as a
// function, so this free function needs no facade pointer.
network::RoomServerConnection::SearchCallback AnswerRooms(std::function<bool()> Live,
                                                          const FNolvaRoomSearchDelegate& OnSuccess)
{
    return [Live = std::move(Live), OnSuccess](network::RoomSearchEventArgs Found)
    {
        // Asked when the answer arrives, not when the search starts, because the facade may stop
        // in between.
        if (!Live())
            return;
        TArray<FNolvaRoom> Rooms;
        // The number of results is known, so the array is sized once instead of growing while
        // records are moved in.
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
    // A search needs a connected room server but no open room, so it can be used to find a room
    // before joining one.
    const FRoomConnectionPtr Connection = ConnectedRoomServerOrReport(ChannelId, OnFailure);
    if (!Connection)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Connection->SearchRoom(Condition.Condition, Order.Order, Limit, Offset,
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
    // Differs from SearchRoom only in the kit call; a change to the callbacks or the argument
    // order belongs in both.
    Connection->SearchJoinableRoom(Condition.Condition, Order.Order, Limit, Offset,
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
    // This method does not take the context off the channel itself; it only sends the request and
    // passes on the answer.
    Context->Leave(AnswerChannelWhileLive<network::RoomLeaveEventArgs>(Self, ChannelId, OnSuccess),
                   ReportWhileLive<ContextFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::DeleteRoom(int32 ChannelId, const FNolvaRoomDeleteDelegate& OnSuccess,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // Needs an open room on the channel: the room to delete is the context's own, so no room id is
    // passed.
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
    // Uses the reserved names of rooms, as CreateRoomOn does for its room map, so the same rules
    // hold when a room is made and when it is changed.
    Context->SetRoom(ToKitPropertyMap(RoomProperties, NolvaSDKTables::ReservedRoomPropertyNames),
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
    // Takes no member argument, unlike the kick below. The map is converted with the reserved
    // names of members, not those of rooms.
    Context->SetRoomMember(
        ToKitPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames),
        AnswerChannelWhileLive<network::RoomMemberSetEventArgs>(Self, ChannelId, OnSuccess),
        ReportWhileLive<ContextFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::KickRoomMember(int32 ChannelId, const FNolvaRoomMember& Member,
                                         const FNolvaRoomMemberKickDelegate& OnSuccess,
                                         const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const FRoomContextPtr Context = RoomContextOrReport(ChannelId, OnFailure);
    if (!Context)
        return;
    // Tested after the room context, so without a room the caller hears NoRoomContext whatever the
    // member record holds. A default record has no model to take a UID from and is refused before
    // anything is sent.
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

// Common source of the synchronous reads below. The shared pointer keeps the room data alive while
// a caller reads it, even if the channel loses its room meanwhile.
std::shared_ptr<nolva::client::match::MatchRoomData>
UNolvaNetworkFacade::GetCurrentRoomData(int32 ChannelId) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    return Context ? Context->GetRoom() : nullptr;
}

FNolvaRoom UNolvaNetworkFacade::GetCurrentRoom(int32 ChannelId) const
{
    const auto Data = GetCurrentRoomData(ChannelId);
    // Without a room the default record is returned. A room model of another class turns into a
    // null model in ModelAs, and the record is then built from that.
    return Data ? FNolvaRoom(ModelAs<CustomizableMatchRoom>(Data->GetMatchRoom())) : FNolvaRoom();
}

FNolvaRoomMember UNolvaNetworkFacade::GetCurrentRoomMember(int32 ChannelId) const
{
    const auto Data = GetCurrentRoomData(ChannelId);
    // The member the context joined as, taken from the room data and cast with the same class
    // check as the room.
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
    // The key is reduced to the width of MemberId before the comparison, as a wider key would
    // never equal an int32 once it is out of range. Null members are skipped before their key is
    // read, and the first match in map order wins if two keys share the same low bits.
    for (const auto& [Uid, Member] : Members)
        if (Member && NolvaRecordFill::LowBits(Member->GetPrimaryKey()) == MemberId)
            return FNolvaRoomMember(ModelAs<CustomizableMatchRoomMember>(Member));
    // An unknown id gives the same default record as a channel without a room, so the caller
    // cannot tell the two apart.
    return FNolvaRoomMember();
}

TArray<FNolvaRoomMember> UNolvaNetworkFacade::GetCurrentRoomMembers(int32 ChannelId) const
{
    TArray<FNolvaRoomMember> Result;
    // Without a room the array stays empty.
    const auto Data = GetCurrentRoomData(ChannelId);
    if (!Data)
        return Result;
    // Copied for the same reason as in GetCurrentRoomMemberById: the loop must not run over a map
    // that changes underneath it.
    const nolva::client::room::MemberMap Members = Data->GetMembers();
    for (const auto& [Uid, Member] : Members)
    {
        // No entry is skipped: a null member or one of another class gives a record built from a
        // null model, so the array has as many records as the map has entries.
        FNolvaRoomMember Converted(ModelAs<CustomizableMatchRoomMember>(Member));
        Result.Add(std::move(Converted));
    }
    return Result;
}

bool UNolvaNetworkFacade::IsRoomOwner(int32 ChannelId) const
{
    const FRoomContextPtr Context = GetRoomContext(ChannelId);
    // False without a room as well, so it answers "may act as owner now" and does not prove that
    // somebody else owns the room.
    return Context && Context->IsRoomOwner();
}
