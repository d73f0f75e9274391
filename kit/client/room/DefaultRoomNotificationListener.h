// The room notification listener a room client makes for itself: it forwards each notification to its
// client's handler through the client's virtual table.
#pragma once

#include "client/room/RoomNotificationListener.h"

namespace nolva::client::room
{

class RoomClient;

// Holds its client by plain pointer. The client's destructor detaches it and clears that pointer, so a
// listener that outlives its client (through GetNotificationListener) ignores what still reaches it.
// While a notification is handled the client is held, so an event handler may drop the last reference.
class DefaultRoomNotificationListener : public RoomNotificationListener
{
public:
    // Takes the room and member classes from the client.
    explicit DefaultRoomNotificationListener(RoomClient* client);
    ~DefaultRoomNotificationListener() override = default;

    void OnRoomJoinNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::RoomJoinNotification> notification) override;
    void OnRoomLeaveNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                 std::shared_ptr<message::RoomLeaveNotification> notification) override;
    void OnRoomDeleteNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                  std::shared_ptr<message::RoomDeleteNotification> notification) override;
    void OnRoomSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                               std::shared_ptr<message::RoomSetNotification> notification) override;
    void
    OnRoomSetMemberNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::RoomSetMemberNotification> notification) override;
    void OnRoomRelayNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                 std::shared_ptr<message::RoomRelayNotification> notification) override;
    void OnRoomDirectRelayNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<message::RoomDirectRelayNotification> notification) override;

    // The client's destructor lets go of the listener this way.
    void ClearClient() { m_client = nullptr; }

private:
    RoomClient* m_client;
};

} // namespace nolva::client::room
