#include "client/ingame/object/NetworkObject.h"

#include "net/object/NumberImpl.h"
#include "net/object/WrapperObject.h"

#include <algorithm>

namespace nolva::client::ingame::object
{

namespace
{

// Any other class reads as 0 (culling ended).
std::int32_t CulledState(const std::shared_ptr<net::object::Object>& value)
{
    if (const auto* number = dynamic_cast<const net::object::Int32Number*>(value.get()))
    {
        return number->m_value;
    }
    if (const auto* wrapper = dynamic_cast<const net::object::WrapperObjectT<int>*>(value.get()))
    {
        return wrapper->m_value;
    }
    if (const auto* structWrapper = dynamic_cast<const net::object::StructWrapperObjectT<int>*>(value.get()))
    {
        return structWrapper->ToStruct();
    }
    return 0;
}

} // namespace

void NetworkObject::OnDelete() { RaiseDeleted(true); }

void NetworkObject::ApplyProperties(const sync::PropertyMap& properties, bool all)
{
    const auto culled = properties.find(kCulledKey);
    if (culled != properties.end())
    {
        const std::int32_t state = CulledState(culled->second);
        if (state == 0)
        {
            OnCullingEnd();
        }
        else if (state == 1)
        {
            OnCulled();
        }
    }
    // By index with the group held: engine code reached from a group may add or remove groups, and the
    // walk must neither allocate nor outlive the list.
    for (std::size_t i = 0; i < m_syncGroups.size(); ++i)
    {
        const std::shared_ptr<sync::SyncGroup> group = m_syncGroups[i];
        if (all || group->ShouldApply())
        {
            group->Apply(properties);
        }
    }
}

sync::PropertyMap NetworkObject::CollectProperties(bool all)
{
    sync::PropertyMap map;
    for (std::size_t i = 0; i < m_syncGroups.size(); ++i)
    {
        const std::shared_ptr<sync::SyncGroup> group = m_syncGroups[i];
        if (all || group->ShouldSync())
        {
            group->Sync(map);
        }
    }
    return map;
}

void NetworkObject::CollectChangedProperties(sync::ChangeCollector& collector)
{
    for (std::size_t i = 0; i < m_syncGroups.size(); ++i)
    {
        const std::shared_ptr<sync::SyncGroup> group = m_syncGroups[i];
        if (group->ShouldSync())
        {
            group->SyncChanges(collector);
        }
    }
}

void NetworkObject::Initialize()
{
    if (m_isInitialized)
    {
        return;
    }
    m_isInitialized = true;
    OnInit();
}

void NetworkObject::InitializeFromReplica()
{
    Initialize();
    if (m_replica != nullptr)
    {
        OnSyncBegin();
        const sync::PropertyMap properties = m_replica->m_properties;
        ApplyProperties(properties, true);
    }
}

void NetworkObject::SetIsOwner(bool isOwner)
{
    const bool received = !m_isOwner && isOwner;
    m_isOwner = isOwner;
    if (received && m_replica != nullptr)
    {
        OnOwnershipReceived();
    }
}

void NetworkObject::SetReplica(std::shared_ptr<replica::model::Replica> replica)
{
    m_replica = std::move(replica);
    if (m_replica != nullptr)
    {
        OnSyncBegin();
    }
}

std::int64_t NetworkObject::GetInstanceId() const
{
    return m_replica != nullptr ? m_replica->m_primaryKey : -1;
}

std::shared_ptr<core::UID> NetworkObject::GetOwnerUid() const
{
    return m_replica != nullptr ? m_replica->m_ownerUid : nullptr;
}

std::int32_t NetworkObject::GetReplicaFlags() const
{
    const std::int32_t closed = GetConnectionClosedBehaviour();
    return closed | GetInstantiableBy();
}

void NetworkObject::AddSyncGroup(std::shared_ptr<sync::SyncGroup> group)
{
    m_syncGroups.push_back(std::move(group));
}

void NetworkObject::RemoveSyncGroup(const std::shared_ptr<sync::SyncGroup>& group)
{
    const auto it = std::find(m_syncGroups.begin(), m_syncGroups.end(), group);
    if (it != m_syncGroups.end())
    {
        m_syncGroups.erase(it);
    }
}

std::uint64_t NetworkObject::AddDeleteListener(DeleteListener listener)
{
    return m_deleteListeners.Add(std::move(listener));
}

void NetworkObject::RaiseDeleted(bool destroyed)
{
    if (!m_isInitialized)
    {
        return;
    }
    m_isInitialized = false;
    m_deleteListeners.Invoke(shared_from_this(), destroyed);
}

} // namespace nolva::client::ingame::object
