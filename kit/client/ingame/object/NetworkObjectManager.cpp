#include "client/ingame/object/NetworkObjectManager.h"

#include "client/core/error/ErrorFormatterList.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/DeleteMessage.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

namespace nolva::client::ingame::object
{

namespace
{

using replica::model::Replica;

const std::shared_ptr<net::logging::Logger>& GetLogger()
{
    static const std::shared_ptr<net::logging::Logger> logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.ingame.replica");
    return logger;
}

const net::object::MetaClass* ReplicaClass() { return net::object::MetaClassT<Replica>::GetInstance(); }

void LogCreateFailure(std::int32_t code)
{
    NOLVA_LOG_WARN(GetLogger(),
                   "Failed to create network object. Error = " << core::error::GetErrorCodeName(code));
}

// The stored flags equal the current ones: then key 0 would be dropped as unchanged, and an object with
// nothing due costs no allocation.
bool FlagsUnchanged(const Replica& replica, std::int32_t flags)
{
    const auto it = replica.m_properties.find(kReplicaFlagsKey);
    if (it == replica.m_properties.end() || it->second == nullptr ||
        it->second->GetMetaClass() != net::object::MetaClassT<net::object::Int32Number>::GetInstance())
    {
        return false;
    }
    return static_cast<const net::object::Int32Number&>(*it->second).m_value == flags;
}

} // namespace

template <class T>
replica::ReplicaClient::NotificationHandler<T>
NetworkObjectManager::Holding(void (NetworkObjectManager::*handler)(const std::shared_ptr<T>&))
{
    // The destructor removes the handlers, so they may refer to the manager directly; each holds the manager
    // while it runs, since engine code it reaches may release the room's last reference.
    return [this, handler](core::NotificationEventArgs<std::shared_ptr<T>> args)
    {
        const std::shared_ptr<NetworkObjectManager> keepAlive = weak_from_this().lock();
        (this->*handler)(args.message);
    };
}

NetworkObjectManager::NetworkObjectManager(const std::shared_ptr<match::MatchRoomClient>& roomClient,
                                           const std::shared_ptr<replica::ReplicaClient>& replicaClient,
                                           bool deferInstantiation)
    : m_deferInstantiation(deferInstantiation), m_roomClient(roomClient), m_replicaClient(replicaClient)
{
    if (replicaClient == nullptr)
    {
        return;
    }
    m_createHandlerId =
        replicaClient->AddReplicaCreateNotificationHandler(Holding(&NetworkObjectManager::OnReplicaCreate));
    m_setHandlerId =
        replicaClient->AddReplicaSetNotificationHandler(Holding(&NetworkObjectManager::OnReplicaSet));
    m_deleteHandlerId =
        replicaClient->AddReplicaDeleteNotificationHandler(Holding(&NetworkObjectManager::OnReplicaDelete));
    m_changeOwnerHandlerId = replicaClient->AddReplicaChangeOwnerNotificationHandler(
        Holding(&NetworkObjectManager::OnReplicaChangeOwner));
}

NetworkObjectManager::~NetworkObjectManager()
{
    const std::shared_ptr<replica::ReplicaClient> replicaClient = m_replicaClient.lock();
    if (replicaClient == nullptr)
    {
        return;
    }
    replicaClient->RemoveReplicaCreateNotificationHandler(m_createHandlerId);
    replicaClient->RemoveReplicaSetNotificationHandler(m_setHandlerId);
    replicaClient->RemoveReplicaDeleteNotificationHandler(m_deleteHandlerId);
    replicaClient->RemoveReplicaChangeOwnerNotificationHandler(m_changeOwnerHandlerId);
}

bool NetworkObjectManager::IsHeld(const std::shared_ptr<NetworkObject>& object) const
{
    if (m_pendingCreations.count(object) != 0)
    {
        return true;
    }
    const auto it = m_networkObjects.find(object->GetInstanceId());
    return it != m_networkObjects.end() && it->second == object;
}

void NetworkObjectManager::CreateNetworkObject(const std::shared_ptr<NetworkObject>& object)
{
    const std::shared_ptr<match::MatchRoomClient> roomClient = m_roomClient.lock();
    const std::shared_ptr<replica::ReplicaClient> replicaClient = m_replicaClient.lock();
    if (object == nullptr || roomClient == nullptr || replicaClient == nullptr)
    {
        return;
    }
    const std::shared_ptr<match::MatchRoomData> roomData = roomClient->GetMatchRoomData();
    const std::shared_ptr<match::room::model::MatchRoom> room =
        roomData != nullptr ? roomData->GetMatchRoom() : nullptr;
    if (room == nullptr)
    {
        return;
    }
    // A second request would make a second replica, and a second copy on every member.
    if (IsHeld(object))
    {
        NOLVA_LOG_WARN(GetLogger(), "Network object with id "
                                        << object->GetInstanceId()
                                        << " is already pending or registered (create)");
        return;
    }
    object->SetIsOwner(true);
    object->Initialize();
    sync::PropertyMap properties = object->CollectProperties(true);
    sync::SetProperty(properties, kReplicaFlagsKey, net::object::ToObject(object->GetReplicaFlags()));
    sync::SetProperty(properties, kCullableKey, net::object::ToObject(object->IsCullable()));
    sync::SetProperty(properties, kMainReplicaKey, net::object::ToObject(object->IsMainReplica()));

    auto message = std::make_shared<replica::message::ReplicaCreateMessage>(ReplicaClass());
    message->m_roomId = room->m_primaryKey;
    message->m_objectType = object->GetObjectType();
    message->m_properties = std::move(properties);
    m_pendingCreations.insert(object);

    const std::weak_ptr<NetworkObjectManager> weakSelf = weak_from_this();
    replicaClient->CreateReplica(
        std::move(message),
        [weakSelf,
         object](core::request::RequestResult<std::shared_ptr<replica::message::ReplicaCreateResponse>> r)
        {
            const std::shared_ptr<NetworkObjectManager> self = weakSelf.lock();
            if (self == nullptr)
            {
                NOLVA_LOG_ERROR(GetLogger(),
                                "Successfully created network object, but NetworkObjectManager was deleted");
                return;
            }
            auto replica =
                r.message != nullptr ? std::dynamic_pointer_cast<Replica>(r.message->m_model) : nullptr;
            if (replica == nullptr)
            {
                LogCreateFailure(core::error::StandardErrorCode::IncorrectMessageType);
                return;
            }
            self->OnCreateSucceeded(object, replica);
        },
        [](core::request::FailureResult r)
        {
            LogCreateFailure(r.message != nullptr ? r.message->GetErrorCode()
                                                  : core::error::StandardErrorCode::IncorrectMessageType);
        },
        nullptr);
}

void NetworkObjectManager::OnCreateSucceeded(const std::shared_ptr<NetworkObject>& object,
                                             const std::shared_ptr<Replica>& replica)
{
    m_pendingCreations.erase(object);
    if (!object->IsInitialized())
    {
        // Deleted while its request was in flight: the new replica must not stay behind on the server.
        SendReplicaDelete(replica->m_primaryKey);
        return;
    }
    object->SetReplica(replica);
    AddDeleteListenerTo(*object);
    m_networkObjects.try_emplace(replica->m_primaryKey, object);
    ++m_registryChanges;
}

void NetworkObjectManager::AddDeleteListenerTo(NetworkObject& object)
{
    const std::weak_ptr<NetworkObjectManager> weakSelf = weak_from_this();
    object.AddDeleteListener(
        [weakSelf](std::shared_ptr<NetworkObject> deleted, bool destroyed)
        {
            if (const std::shared_ptr<NetworkObjectManager> self = weakSelf.lock())
            {
                self->OnNetworkObjectDeleted(deleted, destroyed);
            }
        });
}

void NetworkObjectManager::OnReplicaCreate(
    const std::shared_ptr<replica::message::ReplicaCreateNotification>& notification)
{
    const std::shared_ptr<Replica> replica = notification != nullptr ? notification->m_replica : nullptr;
    if (replica == nullptr)
    {
        return;
    }
    // A repeated create would otherwise spawn a copy that nothing ever updates or deletes.
    if (const auto registered = m_networkObjects.find(replica->m_primaryKey);
        registered != m_networkObjects.end())
    {
        NOLVA_LOG_INFO(GetLogger(),
                       "Network object with id " << replica->m_primaryKey << " already exists (create)");
        // The replica client has stored the repeated replica in place of the object's: give it the object's
        // back, or later sets would merge into a replica the object never compares against.
        const std::shared_ptr<replica::ReplicaClient> replicaClient = m_replicaClient.lock();
        const std::shared_ptr<replica::ReplicaData> data =
            replicaClient != nullptr ? replicaClient->GetReplicaData() : nullptr;
        if (data != nullptr && registered->second->GetReplica() != nullptr)
        {
            data->Put(replica->m_primaryKey, registered->second->GetReplica());
        }
        return;
    }
    if (m_networkObjects.size() >= m_settings.m_maxNetworkObjects)
    {
        NOLVA_LOG_WARN(GetLogger(), "Network object limit of " << m_settings.m_maxNetworkObjects
                                                               << " reached, id " << replica->m_primaryKey
                                                               << " dropped (create)");
        return;
    }
    const std::int32_t type = replica->m_objectType;
    const std::shared_ptr<NetworkObjectSpawner> spawner = FindSpawner(type);
    if (spawner == nullptr)
    {
        NOLVA_LOG_ERROR(GetLogger(), "Type not found for object type " << type);
        return;
    }
    const bool deferred = m_deferInstantiation;
    const std::shared_ptr<NetworkObject> copy =
        deferred ? spawner->CreateDeferredInstance() : spawner->CreateInstance();
    if (copy == nullptr)
    {
        NOLVA_LOG_ERROR(GetLogger(), "CreateInstance failed for type " << type);
        return;
    }
    copy->SetIsOwner(false);
    if (!deferred)
    {
        copy->Initialize();
    }
    const sync::PropertyMap properties = replica->m_properties;
    copy->ApplyProperties(properties, true);
    copy->SetReplica(replica);
    AddDeleteListenerTo(*copy);
    m_networkObjects.try_emplace(copy->GetInstanceId(), copy);
    ++m_registryChanges;
}

void NetworkObjectManager::OnReplicaSet(
    const std::shared_ptr<replica::message::ReplicaSetNotification>& notification)
{
    const std::shared_ptr<NetworkObject> object = FindByInstanceId(notification->m_replicaId);
    if (object == nullptr)
    {
        NOLVA_LOG_INFO(GetLogger(), "Network object with id " << notification->m_replicaId
                                                              << " not found (set properties)");
        return;
    }
    // The notification is held by the event for the call and nothing writes to it.
    object->ApplyProperties(notification->m_properties, false);
}

void NetworkObjectManager::OnReplicaDelete(
    const std::shared_ptr<replica::message::ReplicaDeleteNotification>& notification)
{
    const std::shared_ptr<NetworkObject> object = FindByInstanceId(notification->m_replicaId);
    if (object == nullptr)
    {
        NOLVA_LOG_INFO(GetLogger(),
                       "Network object with id " << notification->m_replicaId << " not found (delete)");
        return;
    }
    // The replica client's own notice that this member left the room: an owned object was not deleted by
    // the server, and what becomes of it is Clear's setting.
    if (object->IsOwner() && IsLeavingRoom())
    {
        return;
    }
    if (!object->ShouldReceiveDestroyEvents())
    {
        return;
    }
    // A copy waiting for its completion tells no listener from OnDelete (it was never announced, or its end
    // was told already); it must go all the same, or the unpause would show an object the server no longer
    // has.
    const bool uncompleted = !object->IsOwner() && !object->IsInitialized();
    object->OnDelete();
    if (uncompleted && !object->IsInitialized())
    {
        Unregister(notification->m_replicaId, *object);
        object->SetReplica(nullptr);
    }
}

bool NetworkObjectManager::IsLeavingRoom() const
{
    const std::shared_ptr<replica::ReplicaClient> replicaClient = m_replicaClient.lock();
    return replicaClient != nullptr && replicaClient->IsRemovingRoomReplicas();
}

void NetworkObjectManager::OnReplicaChangeOwner(
    const std::shared_ptr<replica::message::ReplicaChangeOwnerNotification>& notification)
{
    const std::shared_ptr<match::MatchRoomClient> roomClient = m_roomClient.lock();
    if (roomClient == nullptr)
    {
        return;
    }
    const std::shared_ptr<match::MatchRoomData> roomData = roomClient->GetMatchRoomData();
    const auto member = roomData != nullptr ? roomData->GetJoinedMatchRoomMember() : nullptr;
    if (member == nullptr || member->m_uid == nullptr || notification->m_ownerUid == nullptr ||
        notification->m_ownerUid->Compare(*member->m_uid) != 0)
    {
        return;
    }
    if (const std::shared_ptr<NetworkObject> object = FindByInstanceId(notification->m_replicaId))
    {
        object->SetIsOwner(true);
    }
}

void NetworkObjectManager::OnNetworkObjectDeleted(const std::shared_ptr<NetworkObject>& object,
                                                  bool destroyed)
{
    if (!m_isClearing)
    {
        if (object->IsOwner())
        {
            if (object->GetReplica() != nullptr)
            {
                SendReplicaDelete(object->GetInstanceId());
            }
        }
        else if (m_deferInstantiation && !destroyed)
        {
            return;
        }
        Unregister(object->GetInstanceId(), *object);
    }
    object->SetReplica(nullptr);
}

void NetworkObjectManager::Unregister(std::int64_t id, const NetworkObject& object)
{
    // Only the entry of this very object: another object may hold the id (a collided create answer).
    const auto it = m_networkObjects.find(id);
    if (it != m_networkObjects.end() && it->second.get() == &object)
    {
        m_networkObjects.erase(it);
        ++m_registryChanges;
    }
}

void NetworkObjectManager::SendReplicaSet(std::int64_t replicaId, sync::PropertyMap properties)
{
    const std::shared_ptr<replica::ReplicaClient> replicaClient = m_replicaClient.lock();
    if (replicaClient == nullptr)
    {
        return;
    }
    auto message = std::make_shared<replica::message::ReplicaSetMessage>(ReplicaClass());
    message->m_primaryKey = replicaId;
    message->m_properties = std::move(properties);
    replicaClient->SetReplica(std::move(message), nullptr, nullptr, nullptr);
}

void NetworkObjectManager::SendReplicaDelete(std::int64_t replicaId)
{
    const std::shared_ptr<replica::ReplicaClient> replicaClient = m_replicaClient.lock();
    if (replicaClient == nullptr)
    {
        return;
    }
    auto message = std::make_shared<core::message::DeleteMessage>(ReplicaClass());
    message->m_primaryKey = replicaId;
    replicaClient->Delete(std::move(message), nullptr, nullptr, nullptr);
}

void NetworkObjectManager::RegisterSpawner(std::int32_t objectType,
                                           std::shared_ptr<NetworkObjectSpawner> spawner)
{
    m_spawners.try_emplace(objectType, std::move(spawner));
}

std::shared_ptr<NetworkObjectSpawner> NetworkObjectManager::FindSpawner(std::int32_t objectType) const
{
    const auto it = m_spawners.find(objectType);
    return it != m_spawners.end() ? it->second : nullptr;
}

std::shared_ptr<NetworkObject> NetworkObjectManager::FindByInstanceId(std::int64_t instanceId) const
{
    const auto it = m_networkObjects.find(instanceId);
    return it != m_networkObjects.end() ? it->second : nullptr;
}

bool NetworkObjectManager::CanInstantiate(std::int32_t instantiableBy) const
{
    if (instantiableBy == kInstantiableByAnyone)
    {
        return true;
    }
    if (instantiableBy != kInstantiableByRoomOwner)
    {
        return false;
    }
    const std::shared_ptr<match::MatchRoomClient> roomClient = m_roomClient.lock();
    const std::shared_ptr<match::MatchRoomData> roomData =
        roomClient != nullptr ? roomClient->GetMatchRoomData() : nullptr;
    if (roomData == nullptr)
    {
        return false;
    }
    const auto room = roomData->GetMatchRoom();
    const auto member = roomData->GetJoinedMatchRoomMember();
    return room != nullptr && member != nullptr && room->m_ownerUid != nullptr && member->m_uid != nullptr &&
           member->m_uid->Compare(*room->m_ownerUid) == 0;
}

template <class Visit>
void NetworkObjectManager::ForEachRegistered(Visit&& visit)
{
    // Engine code reached from the walk may release the room's last reference to this manager.
    const std::shared_ptr<NetworkObjectManager> keepAlive = weak_from_this().lock();
    // The buffer is taken, not borrowed: a walk started from engine code inside this one finds it empty and
    // makes its own.
    std::vector<WalkEntry> walk = std::move(m_walkBuffer);
    walk.clear();
    walk.reserve(m_networkObjects.size());
    for (auto it = m_networkObjects.begin(); it != m_networkObjects.end(); ++it)
    {
        walk.push_back({it->first, it});
    }
    const std::uint64_t changes = m_registryChanges;
    for (const WalkEntry& step : walk)
    {
        const std::shared_ptr<NetworkObject> object =
            m_registryChanges == changes ? step.entry->second : FindByInstanceId(step.id);
        if (object != nullptr)
        {
            visit(object);
        }
    }
    walk.clear();
    m_walkBuffer = std::move(walk);
}

void NetworkObjectManager::SyncOwnedObjects()
{
    // Every poll of every room calls this, most often with nothing registered.
    if (m_networkObjects.empty())
    {
        return;
    }
    ForEachRegistered([this](const std::shared_ptr<NetworkObject>& object) { SyncOwnedObject(*object); });
}

void NetworkObjectManager::SyncOwnedObject(NetworkObject& object)
{
    if (!object.IsInitialized() || !object.IsOwnerAndReplicating())
    {
        return;
    }
    // Held, so that engine code reached while collecting cannot end the map compared against.
    const std::shared_ptr<Replica> reference = object.GetReplica();
    // A nested walk takes an empty collector of its own.
    sync::ChangeCollector collector = std::move(m_collector);
    collector.Begin(reference->m_properties);
    object.CollectChangedProperties(collector);
    // Collecting may reach engine code that detaches or replaces the replica.
    const std::shared_ptr<Replica> replica = object.GetReplica();
    const std::int32_t flags = object.GetReplicaFlags();
    if (replica == reference)
    {
        if (!collector.Holds(kReplicaFlagsKey) && !FlagsUnchanged(*replica, flags))
        {
            collector.Write(kReplicaFlagsKey, net::object::ToObject(flags));
        }
        if (!collector.Changes().empty())
        {
            SendReplicaSet(replica->m_primaryKey, std::move(collector.Changes()));
        }
    }
    else if (replica != nullptr)
    {
        // Compared with the old stored values: measure everything again against the new ones.
        sync::PropertyMap properties = collector.TakeAll();
        if (properties.count(kReplicaFlagsKey) == 0 && !FlagsUnchanged(*replica, flags))
        {
            properties.emplace(kReplicaFlagsKey, net::object::ToObject(flags));
        }
        sync::RemoveUnchangedProperties(properties, replica->m_properties);
        if (!properties.empty())
        {
            SendReplicaSet(replica->m_primaryKey, std::move(properties));
        }
    }
    collector.End();
    m_collector = std::move(collector);
}

void NetworkObjectManager::Clear()
{
    m_isClearing = true;
    if (m_deleteOwnedObjectsOnClear || m_deleteRemoteObjectsOnClear)
    {
        ForEachRegistered(
            [this](const std::shared_ptr<NetworkObject>& object)
            {
                if (object->IsInitialized() &&
                    (object->IsOwner() ? m_deleteOwnedObjectsOnClear : m_deleteRemoteObjectsOnClear))
                {
                    object->OnDelete();
                }
            });
    }
    if (m_deleteOwnedObjectsOnClear)
    {
        const std::set<std::shared_ptr<NetworkObject>> pending = m_pendingCreations;
        for (const auto& object : pending)
        {
            if (object->IsInitialized() && object->IsOwner())
            {
                object->OnDelete();
            }
        }
    }
    m_pendingCreations.clear();
    m_networkObjects.clear();
    ++m_registryChanges;
    m_isClearing = false;
}

void NetworkObjectManager::ResumeInstantiation()
{
    m_deferInstantiation = false;
    ForEachRegistered(
        [this](const std::shared_ptr<NetworkObject>& object)
        {
            if (object->IsOwner() || object->IsInitialized())
            {
                return;
            }
            if (const std::shared_ptr<NetworkObjectSpawner> spawner = FindSpawner(object->GetObjectType()))
            {
                spawner->CompleteInstance(object);
            }
        });
}

} // namespace nolva::client::ingame::object
