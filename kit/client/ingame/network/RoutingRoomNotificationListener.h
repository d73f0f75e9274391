// Routes the room notifications of one room-server connection to the room client of the room they name:
// the connection's dispatcher hears every room's notifications through this one listener, and each room
// context registers its room client's listener here under its room id.
#pragma once

#include "client/ingame/network/RoutingTable.h"
#include "client/room/RoomNotificationListener.h"

#include <cstdint>
#include <memory>

namespace nolva::client::ingame::network
{

// Ids are read only from objects of the expected class: a set notification whose room is not a
// CustomizableMatchRoom, or whose member is not a CustomizableMatchRoomMember, is dropped like one without
// its object (one DEBUG line). A notification of an unregistered room is dropped after one DEBUG line.
// Game thread only; a registered listener may unregister (or replace) its room while it is called.
class RoutingRoomNotificationListener final : public room::RoomNotificationListener
{
public:
    RoutingRoomNotificationListener();
    ~RoutingRoomNotificationListener() override;

    // Replaces the listener stored under the room id; a null listener unregisters the room.
    void Register(std::int64_t roomId, std::shared_ptr<room::RoomNotificationListener> listener);
    // Whatever listener is stored under the id.
    void Unregister(std::int64_t roomId);
    bool IsRegistered(std::int64_t roomId) const { return m_listeners.Contains(roomId); }

    void OnRoomJoinNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<room::message::RoomJoinNotification> notification) override;
    void OnRoomLeaveNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                 std::shared_ptr<room::message::RoomLeaveNotification> notification) override;
    void
    OnRoomDeleteNotification(std::shared_ptr<net::message::MessageChannel> channel,
                             std::shared_ptr<room::message::RoomDeleteNotification> notification) override;
    void OnRoomSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                               std::shared_ptr<room::message::RoomSetNotification> notification) override;
    void OnRoomSetMemberNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<room::message::RoomSetMemberNotification> notification) override;
    void OnRoomRelayNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                 std::shared_ptr<room::message::RoomRelayNotification> notification) override;
    void OnRoomDirectRelayNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<room::message::RoomDirectRelayNotification> notification) override;

private:
    RoutingTable<room::RoomNotificationListener> m_listeners;
};

} // namespace nolva::client::ingame::network
