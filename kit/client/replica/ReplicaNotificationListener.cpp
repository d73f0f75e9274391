#include "client/replica/ReplicaNotificationListener.h"

#include "net/object/MetaClassT.h"

#include <utility>

namespace nolva::client::replica
{
namespace
{

using core::message::DefaultParameterMessageDispatcher;
using net::message::MessageChannel;
using net::object::MetaClassT;

// Calls the handler through the listener's virtual table, so the most derived override runs.
template <class T>
std::function<void(std::shared_ptr<MessageChannel>, std::shared_ptr<T>)>
Forward(ReplicaNotificationListener* listener,
        void (ReplicaNotificationListener::*handler)(std::shared_ptr<MessageChannel>, std::shared_ptr<T>))
{
    return [listener, handler](std::shared_ptr<MessageChannel> channel, std::shared_ptr<T> notification)
    { (listener->*handler)(std::move(channel), std::move(notification)); };
}

} // namespace

ReplicaNotificationListener::~ReplicaNotificationListener()
{
    UnregisterHandlers();
    m_dispatcher.reset();
}

void ReplicaNotificationListener::Attach(std::shared_ptr<DefaultParameterMessageDispatcher> dispatcher)
{
    if (dispatcher == nullptr)
    {
        return;
    }
    if (m_dispatcher != nullptr && m_dispatcher != dispatcher)
    {
        UnregisterHandlers();
    }
    m_dispatcher = std::move(dispatcher);
    RegisterHandlers();
}

void ReplicaNotificationListener::Detach()
{
    UnregisterHandlers();
    m_dispatcher.reset();
}

void ReplicaNotificationListener::RegisterHandlers()
{
    if (m_dispatcher == nullptr)
    {
        return;
    }
    using L = ReplicaNotificationListener;
    DefaultParameterMessageDispatcher& d = *m_dispatcher;
    d.AddTypedMessageHandler<message::ReplicaCreateNotification>(
        m_replicaClass, Forward(this, &L::OnReplicaCreateNotification));
    d.AddTypedMessageHandler<message::ReplicaSetNotification>(m_replicaClass,
                                                              Forward(this, &L::OnReplicaSetNotification));
    d.AddTypedMessageHandler<message::ReplicaDeleteNotification>(
        m_replicaClass, Forward(this, &L::OnReplicaDeleteNotification));
    d.AddTypedMessageHandler<message::ReplicaChangeOwnerNotification>(
        m_replicaClass, Forward(this, &L::OnReplicaChangeOwnerNotification));
}

void ReplicaNotificationListener::UnregisterHandlers()
{
    if (m_dispatcher == nullptr)
    {
        return;
    }
    DefaultParameterMessageDispatcher& d = *m_dispatcher;
    d.RemoveMessageHandler(MetaClassT<message::ReplicaCreateNotification>::GetInstance(), m_replicaClass);
    d.RemoveMessageHandler(MetaClassT<message::ReplicaSetNotification>::GetInstance(), m_replicaClass);
    d.RemoveMessageHandler(MetaClassT<message::ReplicaDeleteNotification>::GetInstance(), m_replicaClass);
    d.RemoveMessageHandler(MetaClassT<message::ReplicaChangeOwnerNotification>::GetInstance(),
                           m_replicaClass);
}

} // namespace nolva::client::replica
