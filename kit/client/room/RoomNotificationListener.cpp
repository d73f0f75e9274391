/*
 * Binds the seven room notifications to the listener's virtual handlers and unbinds them again.
 * Registration and removal are two mirrored lists over the same keys, built from the notification
 * class and, for five of them, the room or member class given at construction. A change to one
 * list needs the same change in the other.
 */
#include "client/room/RoomNotificationListener.h"

#include "net/object/MetaClassT.h"

namespace nolva::client::room
{
using core::message::DefaultParameterMessageDispatcher;
using net::object::MetaClassT;

// Detaching has to happen here: in the base destructor the UnregisterHandlers override and the two
// class pointers would already be gone.
RoomNotificationListener::~RoomNotificationListener() { Detach(); }

void RoomNotificationListener::RegisterHandlers(DefaultParameterMessageDispatcher& d)
{
    using L = RoomNotificationListener;
    d.AddTypedMessageHandler<message::RoomJoinNotification>(m_roomClass,
                                                            Forward(this, &L::OnRoomJoinNotification));
    d.AddTypedMessageHandler<message::RoomLeaveNotification>(m_roomClass,
                                                             Forward(this, &L::OnRoomLeaveNotification));
    d.AddTypedMessageHandler<message::RoomDeleteNotification>(m_roomClass,
                                                              Forward(this, &L::OnRoomDeleteNotification));
    d.AddTypedMessageHandler<message::RoomSetNotification>(m_roomClass,
                                                           Forward(this, &L::OnRoomSetNotification));
    // Keyed by the member class, unlike join and leave, which carry a member too but are
    // registered under the room class.
    d.AddTypedMessageHandler<message::RoomSetMemberNotification>(
        m_memberClass, Forward(this, &L::OnRoomSetMemberNotification));
    d.AddTypedMessageHandler<message::RoomRelayNotification>(Forward(this, &L::OnRoomRelayNotification));
    d.AddTypedMessageHandler<message::RoomDirectRelayNotification>(
        Forward(this, &L::OnRoomDirectRelayNotification));
}

// Removal names only the key, not the handler, so each key must match its registration exactly.
void RoomNotificationListener::UnregisterHandlers(DefaultParameterMessageDispatcher& d)
{
    d.RemoveMessageHandler(MetaClassT<message::RoomJoinNotification>::GetInstance(), m_roomClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomLeaveNotification>::GetInstance(), m_roomClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomDeleteNotification>::GetInstance(), m_roomClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomSetNotification>::GetInstance(), m_roomClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomSetMemberNotification>::GetInstance(), m_memberClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomRelayNotification>::GetInstance());
    d.RemoveMessageHandler(MetaClassT<message::RoomDirectRelayNotification>::GetInstance());
}

} // namespace nolva::client::room
