// The room client's notification handlers and its event subscriptions.
#include "client/room/RoomClient.h"

#include <utility>

namespace nolva::client::room
{

using net::message::MessageChannel;

// What a notification event hands its handlers: the channel and the shared notification itself.
// Having one template parameter, it also fits as a single argument of the event macro below, where
// a comma outside parentheses would split it in two.
template <class T>
using Args = core::NotificationEventArgs<std::shared_ptr<T>>;

// True only when the member passes AcceptMember and StoreMember reports success. It changes the
// member map alone and raises no event; raising is a separate step.
bool RoomClient::AddNotifiedMember(const message::RoomJoinNotification& notification)
{
    const auto member = AcceptMember(notification.m_newlyJoinedMember, "RoomJoinNotification");
    return member != nullptr && StoreMember(GetRoomData()->GetMembers(), member);
}

// The map compares user ids by content, so the freshly decoded id in the notification finds the
// entry stored under another id object. With no such entry erase returns 0 and the result is
// false.
bool RoomClient::RemoveNotifiedMember(const message::RoomLeaveNotification& notification)
{
    const auto member = AcceptMember(notification.m_goneMember, "RoomLeaveNotification");
    return member != nullptr && GetRoomData()->GetMembers().erase(member->GetUid()) != 0;
}

void RoomClient::RaiseRoomJoinNotification(std::shared_ptr<MessageChannel> channel,
                                           std::shared_ptr<message::RoomJoinNotification> notification)
{
    m_joinNotifications.Invoke(
        Args<message::RoomJoinNotification>(std::move(channel), std::move(notification)));
}

void RoomClient::RaiseRoomLeaveNotification(std::shared_ptr<MessageChannel> channel,
                                            std::shared_ptr<message::RoomLeaveNotification> notification)
{
    m_leaveNotifications.Invoke(
        Args<message::RoomLeaveNotification>(std::move(channel), std::move(notification)));
}

void RoomClient::OnRoomJoinNotification(std::shared_ptr<MessageChannel> channel,
                                        std::shared_ptr<message::RoomJoinNotification> notification)
{
    // Without a member of the client's class the notification carries nothing it could use or pass on.
    if (AcceptMember(notification->m_newlyJoinedMember, "RoomJoinNotification") == nullptr)
    {
        return;
    }
    // The map is updated before the event, so join handlers already see the outcome there. The
    // result is ignored on purpose of the flow: a join whose member was not stored still reaches
    // the handlers.
    AddNotifiedMember(*notification);
    RaiseRoomJoinNotification(std::move(channel), std::move(notification));
}

void RoomClient::OnRoomLeaveNotification(std::shared_ptr<MessageChannel> channel,
                                         std::shared_ptr<message::RoomLeaveNotification> notification)
{
    if (AcceptMember(notification->m_goneMember, "RoomLeaveNotification") == nullptr)
    {
        return;
    }
    // Erased first, so handlers find the member gone from the map and take it from the
    // notification instead. A leave for a member the map never held is raised all the same.
    RemoveNotifiedMember(*notification);
    RaiseRoomLeaveNotification(std::move(channel), std::move(notification));
}

void RoomClient::OnRoomDeleteNotification(std::shared_ptr<MessageChannel> channel,
                                          std::shared_ptr<message::RoomDeleteNotification> notification)
{
    // This copy of the pointer keeps the room alive past the reset, because the last event below
    // still has to deliver it. A delete for another primary key, or one arriving while no room is
    // held, changes nothing and raises nothing.
    const std::shared_ptr<model::Room> room = GetRoomData()->GetRoom();
    if (room == nullptr || room->GetPrimaryKey() != notification->m_primaryKey)
    {
        return;
    }
    // Comes before both events, so their handlers meet the client after the reset and not still in
    // the deleted room.
    ResetRoomState();
    // A handler may drop the last outside reference to the client; this one keeps it alive until
    // the second event has been raised. It requires the client to be owned by a shared_ptr.
    const std::shared_ptr<RequestClient> self = shared_from_this();
    m_deleteNotifications.Invoke(
        Args<message::RoomDeleteNotification>(std::move(channel), std::move(notification)));
    m_roomDeleted.Invoke(RoomDeletedEventArgs{room});
}

void RoomClient::OnRoomSetNotification(std::shared_ptr<MessageChannel> channel,
                                       std::shared_ptr<message::RoomSetNotification> notification)
{
    const std::shared_ptr<model::Room> room = AcceptRoom(notification->m_room, "RoomSetNotification");
    if (room == nullptr)
    {
        return;
    }
    // Replaces the held room before either event, so a handler that asks for the room gets the new
    // one.
    GetRoomData()->SetRoom(room);
    m_setNotifications.Invoke(
        Args<message::RoomSetNotification>(std::move(channel), std::move(notification)));
    // Uses the local pointer, since the notification was moved into the event above and is no
    // longer available here.
    RaiseRoomSet(room);
}

void RoomClient::OnRoomSetMemberNotification(std::shared_ptr<MessageChannel> channel,
                                             std::shared_ptr<message::RoomSetMemberNotification> notification)
{
    const auto member = AcceptMember(notification->m_member, "RoomSetMemberNotification");
    if (member == nullptr)
    {
        return;
    }
    // Stored ahead of the event, whose handlers run whatever the result of the store.
    StoreMember(GetRoomData()->GetMembers(), member);
    m_setMemberNotifications.Invoke(
        Args<message::RoomSetMemberNotification>(std::move(channel), std::move(notification)));
}

// Relays leave the room data untouched: channel and notification go straight to the subscribers.
void RoomClient::OnRoomRelayNotification(std::shared_ptr<MessageChannel> channel,
                                         std::shared_ptr<message::RoomRelayNotification> notification)
{
    m_relayNotifications.Invoke(
        Args<message::RoomRelayNotification>(std::move(channel), std::move(notification)));
}

void RoomClient::OnRoomDirectRelayNotification(
    std::shared_ptr<MessageChannel> channel,
    std::shared_ptr<message::RoomDirectRelayNotification> notification)
{
    m_directRelayNotifications.Invoke(
        Args<message::RoomDirectRelayNotification>(std::move(channel), std::move(notification)));
}

// Defines the Add and Remove pair of one event. For example RoomSet with m_roomSet gives
// AddRoomSetHandler and RemoveRoomSetHandler. An id comes from the handler list of its own event,
// so it must go back to the Remove of the same name.
#define NOLVA_EVENT(Name, member, Arg)                                                                       \
    RoomClient::HandlerId RoomClient::Add##Name##Handler(std::function<void(Arg)> handler)                   \
    {                                                                                                        \
        return member.Add(std::move(handler));                                                               \
    }                                                                                                        \
    std::size_t RoomClient::Remove##Name##Handler(HandlerId id) { return member.Remove(id); }

// The first five are the client's own events, the other seven pass on notifications. A room
// deletion announced by the server raises one of each: RoomDeleteNotification, then RoomDeleted.
NOLVA_EVENT(RoomCreated, m_roomCreated, RoomCreatedEventArgs)
NOLVA_EVENT(RoomSet, m_roomSet, RoomSetEventArgs)
NOLVA_EVENT(RoomDeleted, m_roomDeleted, RoomDeletedEventArgs)
NOLVA_EVENT(RoomJoined, m_roomJoined, RoomJoinedEventArgs)
NOLVA_EVENT(RoomLeft, m_roomLeft, RoomLeftEventArgs)
NOLVA_EVENT(RoomJoinNotification, m_joinNotifications, Args<message::RoomJoinNotification>)
NOLVA_EVENT(RoomLeaveNotification, m_leaveNotifications, Args<message::RoomLeaveNotification>)
NOLVA_EVENT(RoomDeleteNotification, m_deleteNotifications, Args<message::RoomDeleteNotification>)
NOLVA_EVENT(RoomSetNotification, m_setNotifications, Args<message::RoomSetNotification>)
NOLVA_EVENT(RoomSetMemberNotification, m_setMemberNotifications, Args<message::RoomSetMemberNotification>)
NOLVA_EVENT(RoomRelayNotification, m_relayNotifications, Args<message::RoomRelayNotification>)
NOLVA_EVENT(RoomDirectRelayNotification, m_directRelayNotifications,
            Args<message::RoomDirectRelayNotification>)

#undef NOLVA_EVENT

} // namespace nolva::client::room
