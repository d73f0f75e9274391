// The network objects of one room: turns local objects into replicas on the room server, the replicas
// that others own into local copies made by spawners, sends the changed properties of owned objects on
// every update, routes received sets, deletes and changes of owner, and can defer the completion of
// copies while the engine side is not ready for them.
#pragma once

#include "client/ingame/object/NetworkObject.h"
#include "client/ingame/object/NetworkObjectManagerSettings.h"
#include "client/ingame/object/NetworkObjectSpawner.h"
#include "client/match/MatchRoomClient.h"
#include "client/replica/ReplicaClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace nolva::client::ingame::object
{

// Held through a shared pointer (the room context's). Game thread only; logs on
// "nolva.client.ingame.replica". The clients are held weakly; a gone client makes each operation that
// needs it do nothing.
//
// Against a server that repeats itself: a create notification for an id already registered is dropped
// before any spawner runs (INFO), and an object already pending or registered is not created twice
// (WARN). A create answer without a Replica counts as failed (code 8) and the object stays pending. The
// copies a server can make us hold are bounded by the settings' m_maxNetworkObjects.
//
// A delete notification drops a registered copy that is not completed yet (deferred, or ended by the engine
// while deferring) when it takes destroy events: it is unregistered and detached, and no delete listener is
// told (it was never announced, or its end was told already). ResumeInstantiation so never completes a
// deleted replica's copy.
//
// Leaving the room (or its deletion) reaches the manager as the replica client's local delete notices: they
// delete the copies as a server's would, but leave the owned objects to Clear's m_deleteOwnedObjectsOnClear.
//
// Engine code reached from SyncOwnedObjects, ResumeInstantiation and Clear may create, delete or complete
// objects: those walks take the ids first, ascending, and look each one up again once the registry has
// changed.
class NetworkObjectManager : public std::enable_shared_from_this<NetworkObjectManager>
{
public:
    NetworkObjectManager(const std::shared_ptr<match::MatchRoomClient>& roomClient,
                         const std::shared_ptr<replica::ReplicaClient>& replicaClient,
                         bool deferInstantiation);
    // Removes the replica handlers while the replica client lives; the objects are only released.
    virtual ~NetworkObjectManager();
    NetworkObjectManager(const NetworkObjectManager&) = delete;
    NetworkObjectManager& operator=(const NetworkObjectManager&) = delete;

    // Makes the object owned and initialised and asks for its replica; outside a room it does nothing.
    void CreateNetworkObject(const std::shared_ptr<NetworkObject>& object);
    // The first spawner of a type stays.
    void RegisterSpawner(std::int32_t objectType, std::shared_ptr<NetworkObjectSpawner> spawner);
    std::shared_ptr<NetworkObjectSpawner> FindSpawner(std::int32_t objectType) const;
    std::shared_ptr<NetworkObject> FindByInstanceId(std::int64_t instanceId) const;
    // 4: anyone; 8: only while the local member owns the room; anything else (0, 12 ...) false.
    bool CanInstantiate(std::int32_t instantiableBy) const;
    // Sends the due and changed properties of each initialised, owned, replicating object.
    void SyncOwnedObjects();
    // Deletes the copies (and owned objects when so set), then forgets every object; sends nothing.
    void Clear();
    void PauseInstantiation() { m_deferInstantiation = true; }
    // Completes every uninitialised copy through its type's spawner.
    void ResumeInstantiation();
    bool IsDeferringInstantiation() const { return m_deferInstantiation; }

    const NetworkObjectManagerSettings& GetSettings() const { return m_settings; }
    void SetSettings(const NetworkObjectManagerSettings& settings) { m_settings = settings; }
    std::size_t GetPendingCount() const { return m_pendingCreations.size(); }
    const std::map<std::int64_t, std::shared_ptr<NetworkObject>>& GetNetworkObjects() const
    {
        return m_networkObjects;
    }

    bool m_deleteOwnedObjectsOnClear = false;
    bool m_deleteRemoteObjectsOnClear = true;

private:
    using HandlerId = replica::ReplicaClient::HandlerId;

    template <class T>
    replica::ReplicaClient::NotificationHandler<T>
    Holding(void (NetworkObjectManager::*handler)(const std::shared_ptr<T>&));
    void OnCreateSucceeded(const std::shared_ptr<NetworkObject>& object,
                           const std::shared_ptr<replica::model::Replica>& replica);
    void OnReplicaCreate(const std::shared_ptr<replica::message::ReplicaCreateNotification>& notification);
    void OnReplicaSet(const std::shared_ptr<replica::message::ReplicaSetNotification>& notification);
    void OnReplicaDelete(const std::shared_ptr<replica::message::ReplicaDeleteNotification>& notification);
    bool IsLeavingRoom() const;
    void OnReplicaChangeOwner(
        const std::shared_ptr<replica::message::ReplicaChangeOwnerNotification>& notification);
    void OnNetworkObjectDeleted(const std::shared_ptr<NetworkObject>& object, bool destroyed);
    void Unregister(std::int64_t id, const NetworkObject& object);
    void AddDeleteListenerTo(NetworkObject& object);
    void SyncOwnedObject(NetworkObject& object);
    void SendReplicaSet(std::int64_t replicaId, sync::PropertyMap properties);
    void SendReplicaDelete(std::int64_t replicaId);
    bool IsHeld(const std::shared_ptr<NetworkObject>& object) const;
    using Registry = std::map<std::int64_t, std::shared_ptr<NetworkObject>>;
    // Calls visit for each object registered when the walk starts, in ascending id, skipping those gone
    // since.
    template <class Visit>
    void ForEachRegistered(Visit&& visit);

    NetworkObjectManagerSettings m_settings;
    bool m_isClearing = false;
    bool m_deferInstantiation;
    std::weak_ptr<match::MatchRoomClient> m_roomClient;
    std::weak_ptr<replica::ReplicaClient> m_replicaClient;
    Registry m_networkObjects;
    // Counts the changes of m_networkObjects: while it stands still, a walk's iterators are still the
    // entries, and no lookup by id is needed.
    std::uint64_t m_registryChanges = 0;
    struct WalkEntry
    {
        std::int64_t id;
        Registry::iterator entry;
    };
    // Kept between walks so that one costs no allocation; a nested walk makes its own.
    std::vector<WalkEntry> m_walkBuffer;
    // An update's collection, kept between objects and updates for its buffer.
    sync::ChangeCollector m_collector;
    std::map<std::int32_t, std::shared_ptr<NetworkObjectSpawner>> m_spawners;
    std::set<std::shared_ptr<NetworkObject>> m_pendingCreations;
    HandlerId m_createHandlerId = 0;
    HandlerId m_setHandlerId = 0;
    HandlerId m_deleteHandlerId = 0;
    HandlerId m_changeOwnerHandlerId = 0;
};

} // namespace nolva::client::ingame::object
