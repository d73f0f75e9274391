// Connects the notification dispatcher of one room-server connection to whoever handles the four replica
// notifications: attached, it registers one handler per notification under (notification, replica class);
// detached or destroyed, it removes them again.
#pragma once

#include "client/core/message/AttachableNotificationListener.h"
#include "client/replica/message/ReplicaChangeOwnerNotification.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaDeleteNotification.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "net/message/MessageChannel.h"
#include "net/object/MetaClass.h"

#include <memory>

namespace nolva::client::replica
{

// A notification whose parameter class is not the replica class matches no key and never arrives here.
// The dispatcher's handlers hold the listener by plain pointer; the destructor removes them. Two listeners
// of one class on one dispatcher: the one attached last hears the notifications. Game thread only.
class ReplicaNotificationListener : public core::message::AttachableNotificationListener
{
public:
    explicit ReplicaNotificationListener(const net::object::MetaClass* replicaClass)
        : m_replicaClass(replicaClass)
    {
    }
    ~ReplicaNotificationListener() override;

    virtual void
    OnReplicaCreateNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::ReplicaCreateNotification> notification) = 0;
    virtual void OnReplicaSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                          std::shared_ptr<message::ReplicaSetNotification> notification) = 0;
    virtual void
    OnReplicaDeleteNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::ReplicaDeleteNotification> notification) = 0;
    virtual void OnReplicaChangeOwnerNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<message::ReplicaChangeOwnerNotification> notification) = 0;

    const net::object::MetaClass* GetReplicaClass() const { return m_replicaClass; }

protected:
    void RegisterHandlers(core::message::DefaultParameterMessageDispatcher& dispatcher) override;
    void UnregisterHandlers(core::message::DefaultParameterMessageDispatcher& dispatcher) override;

private:
    const net::object::MetaClass* const m_replicaClass;
};

} // namespace nolva::client::replica
