// Routes the match-room kick notifications of one room-server connection to the match-room client of the
// room they name, as the room routing listener does for the room notifications.
#pragma once

#include "client/ingame/network/RoutingTable.h"
#include "client/match/MatchRoomNotificationListener.h"

#include <cstdint>
#include <memory>

namespace nolva::client::ingame::network
{

// A kick of an unregistered room is dropped after one DEBUG line. Game thread only; a registered listener
// may unregister its room while it is called.
class RoutingMatchRoomNotificationListener final : public match::MatchRoomNotificationListener
{
public:
    RoutingMatchRoomNotificationListener();
    ~RoutingMatchRoomNotificationListener() override;

    // Replaces the listener stored under the room id; a null listener unregisters the room.
    void Register(std::int64_t roomId, std::shared_ptr<match::MatchRoomNotificationListener> listener);
    void Unregister(std::int64_t roomId);
    bool IsRegistered(std::int64_t roomId) const { return m_listeners.Contains(roomId); }

    void OnMatchRoomKickNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<match::room::message::MatchRoomKickNotification> notification) override;

private:
    RoutingTable<match::MatchRoomNotificationListener> m_listeners;
};

} // namespace nolva::client::ingame::network
