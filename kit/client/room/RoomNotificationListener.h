// Connects the notification dispatcher of one server connection to whoever handles the seven room
// notifications: attached, it registers one handler per notification under the key the room server's
// notifications carry; detached or destroyed, it removes them again.
#pragma once

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/room/message/RoomDeleteNotification.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomSetMemberNotification.h"
#include "client/room/message/RoomSetNotification.h"
#include "net/message/MessageChannel.h"
#include "net/object/MetaClass.h"

#include <memory>

namespace nolva::client::room
{

// Keys: join, leave, delete and set under (notification, room class), set member under (notification,
// member class), the two relays under the notification class alone. Kept as the room service has them:
// two room listeners attached to one dispatcher share the two relay keys, so the one attached last hears
// every relay, and detaching either removes both relay handlers. The dispatcher's handlers hold the
// listener by plain pointer; the destructor removes them. Game thread only.
class RoomNotificationListener
{
public:
    RoomNotificationListener(const net::object::MetaClass* roomClass,
                             const net::object::MetaClass* memberClass)
        : m_roomClass(roomClass), m_memberClass(memberClass)
    {
    }
    virtual ~RoomNotificationListener();
    RoomNotificationListener(const RoomNotificationListener&) = delete;
    RoomNotificationListener& operator=(const RoomNotificationListener&) = delete;

    // A null dispatcher changes nothing. Another dispatcher than the held one first loses this listener's
    // handlers; the same one has them registered again (each replacement logged at DEBUG by it).
    virtual void Attach(std::shared_ptr<core::message::DefaultParameterMessageDispatcher> dispatcher);
    // Removes the handlers and lets the dispatcher go; nothing while detached.
    virtual void Detach();

    virtual void OnRoomJoinNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                        std::shared_ptr<message::RoomJoinNotification> notification) = 0;
    virtual void OnRoomLeaveNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                         std::shared_ptr<message::RoomLeaveNotification> notification) = 0;
    virtual void OnRoomDeleteNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                          std::shared_ptr<message::RoomDeleteNotification> notification) = 0;
    virtual void OnRoomSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                       std::shared_ptr<message::RoomSetNotification> notification) = 0;
    virtual void
    OnRoomSetMemberNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::RoomSetMemberNotification> notification) = 0;
    virtual void OnRoomRelayNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                         std::shared_ptr<message::RoomRelayNotification> notification) = 0;
    virtual void
    OnRoomDirectRelayNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                  std::shared_ptr<message::RoomDirectRelayNotification> notification) = 0;

    const std::shared_ptr<core::message::DefaultParameterMessageDispatcher>& GetDispatcher() const
    {
        return m_dispatcher;
    }
    const net::object::MetaClass* GetRoomClass() const { return m_roomClass; }
    const net::object::MetaClass* GetMemberClass() const { return m_memberClass; }

protected:
    void RegisterHandlers();
    void UnregisterHandlers();

private:
    std::shared_ptr<core::message::DefaultParameterMessageDispatcher> m_dispatcher;
    const net::object::MetaClass* const m_roomClass;
    const net::object::MetaClass* const m_memberClass;
};

} // namespace nolva::client::room
