/*
 * Hands each kick notification to the listener stored for its room id in the shared routing table,
 * or drops it when the room has none.
 */
#include "client/ingame/network/RoutingMatchRoomNotificationListener.h"

#include "client/match/room/model/CustomizableMatchRoom.h"
#include "net/object/MetaClass.h"

#include <utility>

namespace nolva::client::ingame::network
{

RoutingMatchRoomNotificationListener::RoutingMatchRoomNotificationListener()
    : MatchRoomNotificationListener(
          net::object::MetaClassT<match::room::model::CustomizableMatchRoom>::GetInstance())
{
}

// Detaches in the body, while m_listeners and this class's override still exist; during the base
// destructor a virtual call no longer reaches them.
RoutingMatchRoomNotificationListener::~RoutingMatchRoomNotificationListener() { Detach(); }

void RoutingMatchRoomNotificationListener::Register(
    std::int64_t roomId, std::shared_ptr<match::MatchRoomNotificationListener> listener)
{
    m_listeners.Register(roomId, std::move(listener));
}

void RoutingMatchRoomNotificationListener::Unregister(std::int64_t roomId) { m_listeners.Unregister(roomId); }

void RoutingMatchRoomNotificationListener::OnMatchRoomKickNotification(
    std::shared_ptr<net::message::MessageChannel> channel,
    std::shared_ptr<match::room::message::MatchRoomKickNotification> notification)
{
    // Forward gets the room id by value before the lambda can run, and runs the lambda at most
    // once, so each pointer is moved from once at most.
    m_listeners.Forward(notification->m_roomId, "Received MatchRoomKickNotification for unknown room id (",
                        [&](match::MatchRoomNotificationListener& l)
                        { l.OnMatchRoomKickNotification(std::move(channel), std::move(notification)); });
}

} // namespace nolva::client::ingame::network
