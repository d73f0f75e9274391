/*
 * Binds the four replica notifications to the listener's virtual handlers and unbinds them again,
 * both under the replica class given at construction.
 */
#include "client/replica/ReplicaNotificationListener.h"

#include "net/object/MetaClassT.h"

namespace nolva::client::replica
{
using core::message::DefaultParameterMessageDispatcher;
using net::object::MetaClassT;

// Detaching has to happen at this level: once the base destructor runs, a virtual call no longer
// reaches this class's UnregisterHandlers.
ReplicaNotificationListener::~ReplicaNotificationListener() { Detach(); }

void ReplicaNotificationListener::RegisterHandlers(DefaultParameterMessageDispatcher& d)
{
    using L = ReplicaNotificationListener;
    // The member pointer names a virtual method, so the call lands in the concrete listener's
    // override.
    d.AddTypedMessageHandler<message::ReplicaCreateNotification>(
        m_replicaClass, Forward(this, &L::OnReplicaCreateNotification));
    d.AddTypedMessageHandler<message::ReplicaSetNotification>(m_replicaClass,
                                                              Forward(this, &L::OnReplicaSetNotification));
    d.AddTypedMessageHandler<message::ReplicaDeleteNotification>(
        m_replicaClass, Forward(this, &L::OnReplicaDeleteNotification));
    d.AddTypedMessageHandler<message::ReplicaChangeOwnerNotification>(
        m_replicaClass, Forward(this, &L::OnReplicaChangeOwnerNotification));
}

// Mirrors RegisterHandlers key for key; a notification added there needs its removal here, or the
// dispatcher keeps a pointer to a destroyed listener.
void ReplicaNotificationListener::UnregisterHandlers(DefaultParameterMessageDispatcher& d)
{
    d.RemoveMessageHandler(MetaClassT<message::ReplicaCreateNotification>::GetInstance(), m_replicaClass);
    d.RemoveMessageHandler(MetaClassT<message::ReplicaSetNotification>::GetInstance(), m_replicaClass);
    d.RemoveMessageHandler(MetaClassT<message::ReplicaDeleteNotification>::GetInstance(), m_replicaClass);
    d.RemoveMessageHandler(MetaClassT<message::ReplicaChangeOwnerNotification>::GetInstance(),
                           m_replicaClass);
}

} // namespace nolva::client::replica
