// The client-side handle of one thing the members of a room share: its replica once the server has one,
// the sync groups that turn its state into property maps and back, and its delete listeners. The engine
// side derives from it and gives the kind of object, its replica settings and its life-cycle reactions.
#pragma once

#include "client/core/UID.h"
#include "client/core/util/DelegateList.h"
#include "client/ingame/sync/PropertyMap.h"
#include "client/ingame/sync/SyncGroup.h"
#include "client/replica/model/Replica.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolva::client::ingame::object
{

// Reserved keys of replica property maps.
inline constexpr std::int32_t kReplicaFlagsKey = 0;
inline constexpr std::int32_t kCullableKey = 21;
inline constexpr std::int32_t kMainReplicaKey = 22;
inline constexpr std::int32_t kCulledKey = 23;

// Replica flag bits (key 0): connection-closed behaviour, then instantiable-by.
inline constexpr std::int32_t kDeleteOnConnectionClosed = 1;
inline constexpr std::int32_t kPassOwnershipOnConnectionClosed = 2;
inline constexpr std::int32_t kInstantiableByAnyone = 4;
inline constexpr std::int32_t kInstantiableByRoomOwner = 8;

// Always made and held through shared pointers: deleting hands a shared pointer to itself to the
// listeners. Game thread only; logs nothing.
class NetworkObject : public std::enable_shared_from_this<NetworkObject>
{
public:
    // (the object, destroyed)
    using DeleteListener = std::function<void(std::shared_ptr<NetworkObject>, bool)>;

    virtual ~NetworkObject() = default;

    // Tells the listeners once per initialisation (destroyed = true).
    virtual void OnDelete();
    virtual std::int32_t GetObjectType() const = 0;
    virtual bool ShouldReceiveDestroyEvents() const = 0;
    virtual std::int32_t GetInstantiableBy() const = 0;
    virtual std::int32_t GetConnectionClosedBehaviour() const = 0;
    virtual bool IsCullable() const = 0;
    virtual bool IsMainReplica() const = 0;
    // Key 23 first (0 culling ended, 1 culled, else neither); then the whole map to each group that
    // accepts it (every group when `all`). The caller keeps the map alive and unchanged for the call: a
    // replica's own map is copied first, since engine code reached from a group may detach the replica.
    virtual void ApplyProperties(const sync::PropertyMap& properties, bool all);
    // The due groups' properties (every group's when `all`); the first writer of a key wins.
    virtual sync::PropertyMap CollectProperties(bool all);
    virtual void OnInit() = 0;
    virtual void OnSyncBegin() = 0;
    virtual void OnOwnershipReceived() = 0;
    virtual void OnCullingEnd() {}
    virtual void OnCulled() {}
    // After the others, so that their slots stay where they were. An update's collection: what
    // CollectProperties (false) gives, written into a collector that keeps apart the values equal to the
    // stored ones. A class that overrides CollectProperties overrides this too, or the manager's updates do
    // not see its change.
    virtual void CollectChangedProperties(sync::ChangeCollector& collector);

    // First call after construction or deletion only: OnInit.
    void Initialize();
    // Initialize; then, with a replica, OnSyncBegin and all its properties.
    void InitializeFromReplica();
    bool IsInitialized() const { return m_isInitialized; }
    bool IsOwner() const { return m_isOwner; }
    // Becoming owner with a replica calls OnOwnershipReceived; losing ownership calls nothing.
    void SetIsOwner(bool isOwner);
    bool IsOwnerAndReplicating() const { return m_isOwner && m_replica != nullptr; }
    const std::shared_ptr<replica::model::Replica>& GetReplica() const { return m_replica; }
    // A non-null replica is followed by OnSyncBegin, also when it is the one held; null only detaches.
    void SetReplica(std::shared_ptr<replica::model::Replica> replica);
    // The replica's primary key, -1 without one.
    std::int64_t GetInstanceId() const;
    // Null without a replica.
    std::shared_ptr<core::UID> GetOwnerUid() const;
    // Connection-closed behaviour | instantiable-by.
    std::int32_t GetReplicaFlags() const;
    // The same group may be added twice.
    void AddSyncGroup(std::shared_ptr<sync::SyncGroup> group);
    // The first entry holding this very group; the others keep their order.
    void RemoveSyncGroup(const std::shared_ptr<sync::SyncGroup>& group);
    const std::vector<std::shared_ptr<sync::SyncGroup>>& GetSyncGroups() const { return m_syncGroups; }
    // Listeners live as long as the object: there is no removal.
    std::uint64_t AddDeleteListener(DeleteListener listener);
    // Does nothing when not initialised; else clears the flag and tells the listeners in order.
    void RaiseDeleted(bool destroyed);

private:
    bool m_isOwner = true;
    bool m_isInitialized = false;
    std::shared_ptr<replica::model::Replica> m_replica;
    std::vector<std::shared_ptr<sync::SyncGroup>> m_syncGroups;
    core::util::DelegateList<std::shared_ptr<NetworkObject>, bool> m_deleteListeners;
};

} // namespace nolva::client::ingame::object
