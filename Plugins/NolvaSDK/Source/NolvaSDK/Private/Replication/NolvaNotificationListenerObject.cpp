/*
 * Turns the room traffic of one channel into Blueprint events. Init subscribes to the network
 * facade and, as soon as the channel has a room context with a client, to that client's
 * notifications; if there is none yet, the facade's open event completes the subscription. Each
 * handler unpacks its message, drops what it cannot use and broadcasts with the stored channel id.
 * The handler ids, the weak context and the m_listening flag are shared state: starting fills
 * them, and stopping uses them to detach again.
 */
#include "Replication/NolvaNotificationListenerObject.h"

#include "Facade/NolvaFacadeCallbacks.h"
#include "NolvaNetworkFacade.h"
#include "client/core/util/MethodBinding.h"
#include "client/ingame/network/RoomContext.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/message/RoomDeleteNotification.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomSetMemberNotification.h"
#include "client/room/message/RoomSetNotification.h"

namespace
{

using nolva::client::core::util::MethodBinding;
using nolva::client::match::room::model::CustomizableMatchRoom;
using nolva::client::match::room::model::CustomizableMatchRoomMember;
using nolva::client::match::room::model::MatchRoom;
using NolvaFacadeCallbacks::ModelAs;

// Gives null for a null uid or one that is not in the map, and passes on a null from ModelAs, so
// callers need a single check.
std::shared_ptr<CustomizableMatchRoomMember> FindMember(const nolva::client::room::MemberMap& Members,
                                                        const std::shared_ptr<nolva::client::core::UID>& Uid)
{
    if (Uid == nullptr)
        return nullptr;
    const auto Found = Members.find(Uid);
    return Found != Members.end() ? ModelAs<CustomizableMatchRoomMember>(Found->second) : nullptr;
}

} // namespace

void UNolvaNotificationListenerObject::Init(int32 ChannelId, UObject* ContextObject)
{
    // A repeated Init has to detach first, while the stored ids and m_facade still describe the
    // earlier subscriptions; the lines below overwrite them.
    if (m_initialized)
        StopNotificationListener();
    m_initialized = true;
    m_channelId = ChannelId;
    m_contextObject = ContextObject;
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (Facade == nullptr)
        return;
    // Remembered so that stopping removes the listeners from the same facade they were added to.
    m_facade = Facade;
    m_disconnectedListenerId = Facade->AddRoomServerDisconnectedListener(
        MethodBinding::BindRaw(this, &UNolvaNotificationListenerObject::OnRoomServerDisconnected));
    const FRoomContextPtr Context = Facade->GetRoomContext(ChannelId);
    // A context that is already usable is subscribed at once, and no NolvaRoomContextOpen is
    // raised for it. Otherwise the open listener finishes the work later.
    if (Context != nullptr && Context->GetRoomClient() != nullptr)
        StartNotificationListenerBase(Context);
    else
        m_openListenerId = Facade->AddRoomContextOpenListener(
            MethodBinding::BindRaw(this, &UNolvaNotificationListenerObject::OnRoomContextOpened));
}

void UNolvaNotificationListenerObject::StartNotificationListenerBase(const FRoomContextPtr& Context)
{
    // Without a client nothing is stored and m_listening stays false, so a later open event for
    // the channel can try again.
    const auto RoomClient = Context->GetRoomClient();
    if (RoomClient == nullptr)
        return;
    using Self = UNolvaNotificationListenerObject;
    // The returned ids are what removal needs later. They are stored as int64 and cast back to
    // uint64 in UnsubscribeRoomEvents, which restores the same bits.
    m_joinHandlerId = static_cast<int64>(RoomClient->AddRoomJoinNotificationHandler(
        MethodBinding::BindRaw(this, &Self::OnRoomJoinNotification)));
    m_leaveHandlerId = static_cast<int64>(RoomClient->AddRoomLeaveNotificationHandler(
        MethodBinding::BindRaw(this, &Self::OnRoomLeaveNotification)));
    m_roomSetHandlerId = static_cast<int64>(RoomClient->AddRoomSetNotificationHandler(
        MethodBinding::BindRaw(this, &Self::OnRoomSetNotification)));
    m_memberSetHandlerId = static_cast<int64>(RoomClient->AddRoomSetMemberNotificationHandler(
        MethodBinding::BindRaw(this, &Self::OnRoomSetMemberNotification)));
    m_kickHandlerId = static_cast<int64>(RoomClient->AddMatchRoomKickNotificationHandler(
        MethodBinding::BindRaw(this, &Self::OnMatchRoomKickNotification)));
    m_deleteHandlerId = static_cast<int64>(RoomClient->AddRoomDeleteNotificationHandler(
        MethodBinding::BindRaw(this, &Self::OnRoomDeleteNotification)));
    m_ownerChangedHandlerId = static_cast<int64>(
        RoomClient->AddRoomOwnerChangedHandler(MethodBinding::BindRaw(this, &Self::OnRoomOwnerChanged)));
    m_invalidateListenerId = static_cast<int64>(
        Context->AddInvalidateListener(MethodBinding::BindRaw(this, &Self::OnRoomContextInvalidated)));
    m_roomContext = Context;
    // Set last, so the handlers that test this flag stay silent until the ids and the context are
    // all stored.
    m_listening = true;
}

void UNolvaNotificationListenerObject::UnsubscribeRoomEvents()
{
    // The context is held weakly, so this object does not keep a closed room alive. Once it is
    // gone there is no client to reach through it and the removal is skipped.
    const FRoomContextPtr Context = m_roomContext.lock();
    if (Context == nullptr)
        return;
    const auto RoomClient = Context->GetRoomClient();
    if (RoomClient == nullptr)
        return;
    RoomClient->RemoveRoomJoinNotificationHandler(static_cast<uint64>(m_joinHandlerId));
    RoomClient->RemoveRoomLeaveNotificationHandler(static_cast<uint64>(m_leaveHandlerId));
    RoomClient->RemoveRoomSetNotificationHandler(static_cast<uint64>(m_roomSetHandlerId));
    RoomClient->RemoveRoomSetMemberNotificationHandler(static_cast<uint64>(m_memberSetHandlerId));
    RoomClient->RemoveMatchRoomKickNotificationHandler(static_cast<uint64>(m_kickHandlerId));
    RoomClient->RemoveRoomDeleteNotificationHandler(static_cast<uint64>(m_deleteHandlerId));
    RoomClient->RemoveRoomOwnerChangedHandler(static_cast<uint64>(m_ownerChangedHandlerId));
    Context->RemoveInvalidateListener(static_cast<uint64>(m_invalidateListenerId));
}

void UNolvaNotificationListenerObject::StopNotificationListener()
{
    // Cleared before the removals, so a notification that still arrives meanwhile is dropped by
    // the handlers that test the flag.
    m_listening = false;
    // The facade may be gone before this object. The room handlers hang on the context instead, so
    // they are removed in either case.
    if (UNolvaNetworkFacade* Facade = m_facade.Get())
    {
        Facade->RemoveRoomContextOpenListener(m_openListenerId);
        Facade->RemoveRoomServerDisconnectedListener(m_disconnectedListenerId);
    }
    UnsubscribeRoomEvents();
}

void UNolvaNotificationListenerObject::BeginDestroy()
{
    // The handlers are bound to this object's address, so they have to come off before it is torn
    // down. After an earlier stop, this repeats the removals with the same ids.
    StopNotificationListener();
    UObject::BeginDestroy();
}

void UNolvaNotificationListenerObject::OnRoomContextOpened(int32 ChannelId, const FRoomContextPtr& Context)
{
    if (ChannelId != m_channelId)
        return;
    // Subscribing comes before the broadcast, so code reacting to the open event finds the
    // notifications already running. The broadcast is made even when Context is null.
    if (!m_listening && Context != nullptr)
        StartNotificationListenerBase(Context);
    NolvaRoomContextOpen.Broadcast(m_channelId);
}

void UNolvaNotificationListenerObject::OnRoomServerDisconnected(int32 ChannelId)
{
    if (ChannelId == m_channelId)
        NolvaRoomServerDisconnected.Broadcast(m_channelId);
}

void UNolvaNotificationListenerObject::OnRoomContextInvalidated(
    nolva::client::ingame::network::RoomContextInvalidateEventArgs)
{
    // The handlers come off before the broadcast, so code reacting to the closed event runs with
    // this object already detached from the room.
    UnsubscribeRoomEvents();
    NolvaRoomContextClosed.Broadcast(m_channelId);
}

void UNolvaNotificationListenerObject::OnRoomJoinNotification(
    FNotification<nolva::client::room::message::RoomJoinNotification> Args)
{
    if (!m_listening || Args.message == nullptr)
        return;
    if (auto Member = ModelAs<CustomizableMatchRoomMember>(Args.message->m_newlyJoinedMember))
        NolvaRoomJoinNotificationArrived.Broadcast(m_channelId, FNolvaRoomMember(std::move(Member)));
}

void UNolvaNotificationListenerObject::OnRoomLeaveNotification(
    FNotification<nolva::client::room::message::RoomLeaveNotification> Args)
{
    if (!m_listening || Args.message == nullptr)
        return;
    if (auto Member = ModelAs<CustomizableMatchRoomMember>(Args.message->m_goneMember))
        NolvaRoomLeaveNotificationArrived.Broadcast(m_channelId, FNolvaRoomMember(std::move(Member)));
}

void UNolvaNotificationListenerObject::OnRoomSetNotification(
    FNotification<nolva::client::room::message::RoomSetNotification> Args)
{
    if (!m_listening || Args.message == nullptr)
        return;
    if (auto Room = ModelAs<CustomizableMatchRoom>(Args.message->m_room))
        NolvaRoomSetNotificationArrived.Broadcast(m_channelId, FNolvaRoom(std::move(Room)));
}

// Raised whether listening or not: the subscription is what limits it.
void UNolvaNotificationListenerObject::OnRoomSetMemberNotification(
    FNotification<nolva::client::room::message::RoomSetMemberNotification> Args)
{
    if (Args.message == nullptr)
        return;
    if (auto Member = ModelAs<CustomizableMatchRoomMember>(Args.message->m_member))
        NolvaRoomSetMemberNotificationArrived.Broadcast(m_channelId, FNolvaRoomMember(std::move(Member)));
}

void UNolvaNotificationListenerObject::OnMatchRoomKickNotification(
    FNotification<nolva::client::match::room::message::MatchRoomKickNotification>)
{
    // The message itself is not used: listeners learn only which channel was concerned.
    if (m_listening)
        NolvaRoomKickNotificationArrived.Broadcast(m_channelId);
}

void UNolvaNotificationListenerObject::OnRoomDeleteNotification(
    FNotification<nolva::client::room::message::RoomDeleteNotification>)
{
    if (m_listening)
        NolvaRoomDeleteNotificationArrived.Broadcast(m_channelId);
}

void UNolvaNotificationListenerObject::OnRoomOwnerChanged(
    FNotification<nolva::client::room::message::RoomSetNotification> Args)
{
    if (!m_listening || Args.message == nullptr)
        return;
    // The message holds the room with its new owner, while the context's stored room still names
    // the old one if it has not been updated yet. If the stored room is owned by A and the message
    // names B, the event carries B first and A second.
    const auto Incoming = ModelAs<MatchRoom>(Args.message->m_room);
    const UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (Incoming == nullptr || Facade == nullptr)
        return;
    const FRoomContextPtr Context = Facade->GetRoomContext(m_channelId);
    const auto Data = Context != nullptr ? Context->GetRoom() : nullptr;
    if (Data == nullptr)
        return;
    const auto Current = Data->GetMatchRoom();
    // A copy: a handler of the event may change the room's members.
    const nolva::client::room::MemberMap Members = Data->GetMembers();
    auto NewOwner = FindMember(Members, Incoming->m_ownerUid);
    auto PreviousOwner = Current != nullptr ? FindMember(Members, Current->m_ownerUid) : nullptr;
    // Both owners must be found among the current members. If the previous owner has already left
    // the member map, no event is raised.
    if (NewOwner == nullptr || PreviousOwner == nullptr)
        return;
    NolvaRoomOwnerChanged.Broadcast(m_channelId, FNolvaRoomMember(std::move(NewOwner)),
                                    FNolvaRoomMember(std::move(PreviousOwner)));
}
