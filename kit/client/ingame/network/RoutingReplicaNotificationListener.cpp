/*
 * Finds the room of a replica notification and passes the notification to the listener registered
 * for that room. A create carries its room id and can leave a replica-to-room entry behind; set,
 * delete and change-owner look that entry up first, so they get through only for a replica already
 * recorded. Delete, the deleted handler and Unregister take entries out again. A listener runs in
 * the middle of these steps and may change both tables, which settles what is copied before the
 * call and what is done after it.
 */
#include "client/ingame/network/RoutingReplicaNotificationListener.h"

#include "client/replica/ReplicaClient.h"
#include "client/replica/model/Replica.h"
#include "net/object/MetaClass.h"

#include <utility>

namespace nolva::client::ingame::network
{

using net::message::MessageChannel;
using namespace replica::message;

RoutingReplicaNotificationListener::RoutingReplicaNotificationListener(std::size_t maxReplicaRoomIds)
    : ReplicaNotificationListener(net::object::MetaClassT<replica::model::Replica>::GetInstance()),
      m_maxReplicaRoomIds(maxReplicaRoomIds)
{
}

RoutingReplicaNotificationListener::~RoutingReplicaNotificationListener() { Detach(); }

void RoutingReplicaNotificationListener::Register(
    std::int64_t roomId, std::shared_ptr<replica::ReplicaNotificationListener> listener)
{
    m_listeners.Register(roomId, std::move(listener));
}

void RoutingReplicaNotificationListener::Unregister(std::int64_t roomId)
{
    m_listeners.Unregister(roomId);
    // Entries are keyed by replica, so finding those of one room walks the whole map. Left in
    // place, they would keep counting against the limit, and later notifications for them would
    // log the unknown-room line instead of the unknown-replica one.
    std::erase_if(m_replicaRoomIds, [roomId](const auto& entry) { return entry.second == roomId; });
}

RoutingReplicaNotificationListener::HandlerId RoutingReplicaNotificationListener::SubscribeReplicaCreated(
    const std::shared_ptr<replica::ReplicaClient>& client)
{
    std::weak_ptr<RoutingReplicaNotificationListener> weak = shared_from_this();
    return client->AddReplicaCreatedHandler(
        [weak](std::int64_t replicaId, std::int64_t roomId)
        {
            // The lock also holds the listener for the length of the call; once the listener is
            // gone, the handler does nothing.
            if (const auto self = weak.lock())
            {
                self->OnReplicaCreated(replicaId, roomId);
            }
        });
}

RoutingReplicaNotificationListener::HandlerId RoutingReplicaNotificationListener::SubscribeReplicaDeleted(
    const std::shared_ptr<replica::ReplicaClient>& client)
{
    std::weak_ptr<RoutingReplicaNotificationListener> weak = shared_from_this();
    return client->AddReplicaDeletedHandler(
        [weak](std::int64_t replicaId)
        {
            if (const auto self = weak.lock())
            {
                self->OnReplicaDeleted(replicaId);
            }
        });
}

// Records without looking at m_maxReplicaRoomIds, so these creates can take a full table past it,
// say from 4096 entries to 4097. A replica id already there gets the new room.
void RoutingReplicaNotificationListener::OnReplicaCreated(std::int64_t replicaId, std::int64_t roomId)
{
    m_replicaRoomIds[replicaId] = roomId;
}

void RoutingReplicaNotificationListener::OnReplicaDeleted(std::int64_t replicaId)
{
    // Does nothing for an id not recorded. A delete notification that comes after this finds no
    // entry and is dropped with the unknown-replica line.
    m_replicaRoomIds.erase(replicaId);
}

// The pointer leads into the map's own node: other inserts and erases leave it valid, but erasing
// this replica or unregistering its room ends it, so copy the id before calling out.
const std::int64_t* RoutingReplicaNotificationListener::FindReplicaRoom(std::int64_t replicaId) const
{
    const auto it = m_replicaRoomIds.find(replicaId);
    return it != m_replicaRoomIds.end() ? &it->second : nullptr;
}

void RoutingReplicaNotificationListener::OnReplicaCreateNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<ReplicaCreateNotification> notification)
{
    if (notification->m_replica == nullptr)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), "Received ReplicaCreateNotification with null replica object");
        return;
    }
    // The listener may let go of the connection, and this with it; the table below is still written.
    const std::shared_ptr<RoutingReplicaNotificationListener> keep = weak_from_this().lock();
    // Read before forwarding: the listener may change the replica it is handed.
    const std::int64_t replicaId = notification->m_replica->m_primaryKey;
    // Needed a second time after the forward, when the notification may already have been moved
    // into the listener's call.
    const std::int64_t roomId = notification->m_replica->m_roomId;
    m_listeners.Forward(roomId, "Received ReplicaCreateNotification for unknown room id (",
                        [&](replica::ReplicaNotificationListener& l)
                        { l.OnReplicaCreateNotification(std::move(channel), std::move(notification)); });
    // The table grows only while it has room, unless the replica belongs to a registered room.
    if (m_replicaRoomIds.size() < m_maxReplicaRoomIds || m_replicaRoomIds.count(replicaId) != 0 ||
        m_listeners.Contains(roomId))
    {
        // Adds or overwrites. With a limit of 4096 and 4096 entries, a new replica of an
        // unregistered room is skipped, a known one is overwritten without growth, and a new one
        // of a registered room makes 4097. Registration is tested after the forward, so a room
        // that its listener has just unregistered counts as unregistered.
        m_replicaRoomIds[replicaId] = roomId;
    }
}

// Two lookups, each with its own log line. With replica 7 recorded in room 3, the call goes to
// room 3's listener; without such a listener the unknown-room text ends in 3, and without the
// entry the unknown-replica text ends in 7. The first case is normal, since creates of
// unregistered rooms are recorded too while the table has room.
template <class Call>
void RoutingReplicaNotificationListener::ForwardByReplica(std::int64_t replicaId,
                                                          const char* unknownReplicaText,
                                                          const char* unknownRoomText, Call&& call)
{
    const std::int64_t* roomId = FindReplicaRoom(replicaId);
    if (roomId == nullptr)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), unknownReplicaText << replicaId << ")");
        return;
    }
    // The room id is passed by value, so the listener may erase the entry that roomId points to.
    // No member is touched after this call, so set and change-owner need no reference that keeps
    // this object alive.
    m_listeners.Forward(*roomId, unknownRoomText, std::forward<Call>(call));
}

void RoutingReplicaNotificationListener::OnReplicaSetNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<ReplicaSetNotification> notification)
{
    ForwardByReplica(notification->m_replicaId, "Received ReplicaSetNotification for unknown replica ID (",
                     "Received ReplicaSetNotification for unknown room id (",
                     [&](replica::ReplicaNotificationListener& l)
                     { l.OnReplicaSetNotification(std::move(channel), std::move(notification)); });
}

void RoutingReplicaNotificationListener::OnReplicaDeleteNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<ReplicaDeleteNotification> notification)
{
    // As for the create: the entry is erased after the forward.
    const std::shared_ptr<RoutingReplicaNotificationListener> keep = weak_from_this().lock();
    const std::int64_t replicaId = notification->m_replicaId;
    ForwardByReplica(replicaId, "Received ReplicaDeleteNotification for unknown replica ID (",
                     "Received ReplicaDeleteNotification for unknown room id (",
                     [&](replica::ReplicaNotificationListener& l)
                     { l.OnReplicaDeleteNotification(std::move(channel), std::move(notification)); });
    // Comes last because the forward needs the entry to find the room. It also runs when the
    // forward was dropped, and changes nothing if the listener has already caused the entry to go.
    m_replicaRoomIds.erase(replicaId);
}

void RoutingReplicaNotificationListener::OnReplicaChangeOwnerNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<ReplicaChangeOwnerNotification> notification)
{
    // A change of owner leaves the recorded room as it is, so only the forward is needed.
    ForwardByReplica(notification->m_replicaId,
                     "Received ReplicaChangeOwnerNotification for unknown replica ID (",
                     "Received ReplicaChangeOwnerNotification for unknown room id (",
                     [&](replica::ReplicaNotificationListener& l)
                     { l.OnReplicaChangeOwnerNotification(std::move(channel), std::move(notification)); });
}

} // namespace nolva::client::ingame::network
