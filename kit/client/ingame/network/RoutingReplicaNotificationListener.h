// Routes the replica notifications of one room-server connection to the replica client of the room they
// belong to. Three of the four name only a replica, so it also keeps the room of every replica this
// connection has heard of (from create notifications and from the registered replica clients' own
// creates), and forgets it on delete and when the room is unregistered.
#pragma once

#include "client/ingame/network/RoutingTable.h"
#include "client/replica/ReplicaNotificationListener.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace nolva::client::replica
{
class ReplicaClient;
}

namespace nolva::client::ingame::network
{

// Must be owned by a shared pointer (SubscribeReplicaCreated/Deleted throw std::bad_weak_ptr otherwise):
// the handlers they add hold it weakly, so a replica client that outlives the connection never reaches
// it. A create notification without its replica is dropped after one DEBUG line. Game thread only; a
// registered listener may unregister its room while it is called.
class RoutingReplicaNotificationListener final
    : public replica::ReplicaNotificationListener,
      public std::enable_shared_from_this<RoutingReplicaNotificationListener>
{
public:
    using HandlerId = std::uint64_t;

    // Replica-to-room entries kept, in entries. The peer makes them with create notifications; once the
    // table holds this many, a create for a room without a listener is not recorded (a later notification
    // about that replica then logs its unknown-replica line). Registered rooms' replicas are always kept.
    static constexpr std::size_t kDefaultMaxReplicaRoomIds = 4096;

    explicit RoutingReplicaNotificationListener(std::size_t maxReplicaRoomIds = kDefaultMaxReplicaRoomIds);
    ~RoutingReplicaNotificationListener() override;

    // Replaces the listener stored under the room id; a null listener unregisters the room.
    void Register(std::int64_t roomId, std::shared_ptr<replica::ReplicaNotificationListener> listener);
    // Also forgets every replica of that room.
    void Unregister(std::int64_t roomId);
    bool IsRegistered(std::int64_t roomId) const { return m_listeners.Contains(roomId); }

    // Handlers of the client's replica-created and replica-deleted events that reach OnReplicaCreated and
    // OnReplicaDeleted while this listener exists. Return the handler ids for the client's Remove calls.
    HandlerId SubscribeReplicaCreated(const std::shared_ptr<replica::ReplicaClient>& client);
    HandlerId SubscribeReplicaDeleted(const std::shared_ptr<replica::ReplicaClient>& client);
    void OnReplicaCreated(std::int64_t replicaId, std::int64_t roomId);
    void OnReplicaDeleted(std::int64_t replicaId);

    // The room recorded for the replica, or nothing.
    const std::int64_t* FindReplicaRoom(std::int64_t replicaId) const;
    std::size_t GetReplicaRoomIdCount() const { return m_replicaRoomIds.size(); }

    void OnReplicaCreateNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<replica::message::ReplicaCreateNotification> notification) override;
    void
    OnReplicaSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                             std::shared_ptr<replica::message::ReplicaSetNotification> notification) override;
    void OnReplicaDeleteNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<replica::message::ReplicaDeleteNotification> notification) override;
    void OnReplicaChangeOwnerNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<replica::message::ReplicaChangeOwnerNotification> notification) override;

private:
    // Forwards a notification that names only its replica: the replica's room, then that room's listener.
    template <class Call>
    void ForwardByReplica(std::int64_t replicaId, const char* unknownReplicaText, const char* unknownRoomText,
                          Call&& call);

    const std::size_t m_maxReplicaRoomIds;
    RoutingTable<replica::ReplicaNotificationListener> m_listeners;
    std::map<std::int64_t, std::int64_t> m_replicaRoomIds;
};

} // namespace nolva::client::ingame::network
