/*
 * Carries each room notification from the listener interface to the client method of the same
 * name. One macro generates the handlers, so they share the same null check and the same hold on
 * the client during the call.
 */
#include "client/room/DefaultRoomNotificationListener.h"

#include "client/room/RoomClient.h"

#include <utility>

namespace nolva::client::room
{

// The client must not be null here, although the handlers allow it later. RoomClient builds this
// listener in its own initializer list, after its base and m_memberClass, so both getters already
// return their final values.
DefaultRoomNotificationListener::DefaultRoomNotificationListener(RoomClient* client)
    : RoomNotificationListener(client->GetModelClass(), client->GetMemberClass()), m_client(client)
{
}

// The lock yields an empty pointer, and the call still goes ahead, when no shared pointer owns the
// client. Nothing reads m_client after the call, because releasing keep may destroy the client.
#define NOLVA_FORWARD(Handler, Notification)                                                                 \
    void DefaultRoomNotificationListener::Handler(std::shared_ptr<net::message::MessageChannel> channel,     \
                                                  std::shared_ptr<message::Notification> notification)       \
    {                                                                                                        \
        if (m_client != nullptr)                                                                             \
        {                                                                                                    \
            const auto keep = m_client->weak_from_this().lock();                                             \
            m_client->Handler(std::move(channel), std::move(notification));                                  \
        }                                                                                                    \
    }

NOLVA_FORWARD(OnRoomJoinNotification, RoomJoinNotification)
NOLVA_FORWARD(OnRoomLeaveNotification, RoomLeaveNotification)
NOLVA_FORWARD(OnRoomDeleteNotification, RoomDeleteNotification)
NOLVA_FORWARD(OnRoomSetNotification, RoomSetNotification)
NOLVA_FORWARD(OnRoomSetMemberNotification, RoomSetMemberNotification)
NOLVA_FORWARD(OnRoomRelayNotification, RoomRelayNotification)
NOLVA_FORWARD(OnRoomDirectRelayNotification, RoomDirectRelayNotification)

#undef NOLVA_FORWARD

} // namespace nolva::client::room
