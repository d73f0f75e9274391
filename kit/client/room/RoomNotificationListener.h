// Connects the notification dispatcher of one server connection to whoever handles the seven room
// notifications: attached, it registers one handler per notification under the key the room server's
// notifications carry; detached or destroyed, it removes them again.
#pragma once

#include "client/core/message/AttachableNotificationListener.h"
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
class RoomNotificationListener : public core::message::AttachableNotificationListener
{
public:
    RoomNotificationListener(const net::object::MetaClass* roomClass,
                             const net::object::MetaClass* memberClass)
        : m_roomClass(roomClass), m_memberClass(memberClass)
    {
    }
    ~RoomNotificationListener() override;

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

    const net::object::MetaClass* GetRoomClass() const { return m_roomClass; }
    const net::object::MetaClass* GetMemberClass() const { return m_memberClass; }

protected:
    void RegisterHandlers(core::message::DefaultParameterMessageDispatcher& dispatcher) override;
    void UnregisterHandlers(core::message::DefaultParameterMessageDispatcher& dispatcher) override;

private:
    const net::object::MetaClass* const m_roomClass;
    const net::object::MetaClass* const m_memberClass;
};

} // namespace nolva::client::room
