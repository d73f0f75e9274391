/*
 * Reads the room id out of each kind of room notification and passes the notification on to the
 * listener registered under that id. Join, leave and delete carry the id as m_primaryKey and the
 * two relays as m_roomId, while the two set notifications hold it inside an object that has to be
 * checked first. After that they all take the same step through m_listeners, the only state kept
 * here. No handler touches this object after its forward, so a listener may bring about its
 * destruction during the call.
 */
#include "client/ingame/network/RoutingRoomNotificationListener.h"

#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "net/object/MetaClass.h"

#include <utility>

namespace nolva::client::ingame::network
{

using match::room::model::CustomizableMatchRoom;
using match::room::model::CustomizableMatchRoomMember;
using net::message::MessageChannel;
using net::object::MetaClassT;
using namespace room::message;

// The base gets the same two metaclasses that the set handlers test for with IsInstanceOf, so a
// change of class here needs the matching change in those tests and in the cast.
RoutingRoomNotificationListener::RoutingRoomNotificationListener()
    : RoomNotificationListener(MetaClassT<CustomizableMatchRoom>::GetInstance(),
                               MetaClassT<CustomizableMatchRoomMember>::GetInstance())
{
}

// As long as this body runs, the overrides and m_listeners are whole; detaching any later would
// leave a time when neither can be used.
RoutingRoomNotificationListener::~RoutingRoomNotificationListener() { Detach(); }

// A forward already under way goes on with the listener it found; the new one gets the
// notifications after it.
void RoutingRoomNotificationListener::Register(std::int64_t roomId,
                                               std::shared_ptr<room::RoomNotificationListener> listener)
{
    m_listeners.Register(roomId, std::move(listener));
}

void RoutingRoomNotificationListener::Unregister(std::int64_t roomId) { m_listeners.Unregister(roomId); }

void RoutingRoomNotificationListener::OnRoomJoinNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<RoomJoinNotification> notification)
{
    // The lambda captures by reference and moves both pointers only when a listener is found. The
    // id is read before that, as an argument of Forward, so nothing reads the notification once it
    // has been moved.
    m_listeners.Forward(notification->m_primaryKey, "Received RoomJoinNotification for unknown room id (",
                        [&](room::RoomNotificationListener& l)
                        { l.OnRoomJoinNotification(std::move(channel), std::move(notification)); });
}

void RoutingRoomNotificationListener::OnRoomLeaveNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<RoomLeaveNotification> notification)
{
    m_listeners.Forward(notification->m_primaryKey, "Received RoomLeaveNotification for unknown room id (",
                        [&](room::RoomNotificationListener& l)
                        { l.OnRoomLeaveNotification(std::move(channel), std::move(notification)); });
}

void RoutingRoomNotificationListener::OnRoomDeleteNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<RoomDeleteNotification> notification)
{
    m_listeners.Forward(notification->m_primaryKey, "Received RoomDeleteNotification for unknown room id (",
                        [&](room::RoomNotificationListener& l)
                        { l.OnRoomDeleteNotification(std::move(channel), std::move(notification)); });
}

void RoutingRoomNotificationListener::OnRoomSetNotification(std::shared_ptr<MessageChannel> channel,
                                                            std::shared_ptr<RoomSetNotification> notification)
{
    // The null test has to come before IsInstanceOf, and the static_cast is valid only because
    // IsInstanceOf has confirmed the class. A missing room and one of another class both end as a
    // null pointer here, so the one log text below stands for either.
    const auto* room =
        notification->m_room != nullptr &&
                notification->m_room->IsInstanceOf(MetaClassT<CustomizableMatchRoom>::GetInstance())
            ? static_cast<const CustomizableMatchRoom*>(notification->m_room.get())
            : nullptr;
    if (room == nullptr)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), "Received RoomSetNotification with null room object");
        return;
    }
    // The room pointer does not own its object and is last used for this argument, before the
    // lambda gives the notification away.
    m_listeners.Forward(room->GetPrimaryKey(), "Received RoomSetNotification for unknown room id (",
                        [&](room::RoomNotificationListener& l)
                        { l.OnRoomSetNotification(std::move(channel), std::move(notification)); });
}

void RoutingRoomNotificationListener::OnRoomSetMemberNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<RoomSetMemberNotification> notification)
{
    // A reference into the notification, so it must not be used once the lambda has moved that
    // pointer on. No cast is needed as for the room, because the declared type of the member
    // already offers GetRoomId.
    const auto& member = notification->m_member;
    if (member == nullptr || !member->IsInstanceOf(MetaClassT<CustomizableMatchRoomMember>::GetInstance()))
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), "Received RoomSetMemberNotification with null member object");
        return;
    }
    // Routed by the room the member belongs to, not by an id of the member itself.
    m_listeners.Forward(member->GetRoomId(), "Received RoomSetMemberNotification for unknown room id (",
                        [&](room::RoomNotificationListener& l)
                        { l.OnRoomSetMemberNotification(std::move(channel), std::move(notification)); });
}

void RoutingRoomNotificationListener::OnRoomRelayNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<RoomRelayNotification> notification)
{
    // Only the room id is looked at; whatever else a relay carries is left to the room's listener.
    m_listeners.Forward(notification->m_roomId, "Received RoomRelayNotification for unknown room id (",
                        [&](room::RoomNotificationListener& l)
                        { l.OnRoomRelayNotification(std::move(channel), std::move(notification)); });
}

void RoutingRoomNotificationListener::OnRoomDirectRelayNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<RoomDirectRelayNotification> notification)
{
    // Takes the same table and the same room id field as the plain relay; only the listener method
    // and the log text differ.
    m_listeners.Forward(notification->m_roomId, "Received RoomDirectRelayNotification for unknown room id (",
                        [&](room::RoomNotificationListener& l)
                        { l.OnRoomDirectRelayNotification(std::move(channel), std::move(notification)); });
}

} // namespace nolva::client::ingame::network
