// The replica client's store: every replica it knows of, by replica id.
#pragma once

#include "client/replica/model/Replica.h"

#include <cstdint>
#include <map>
#include <memory>

namespace nolva::client::replica
{

using ReplicaMap = std::map<std::int64_t, std::shared_ptr<model::Replica>>;

class ReplicaData
{
public:
    ReplicaData() = default;
    virtual ~ReplicaData() = default;
    ReplicaData(const ReplicaData&) = delete;
    ReplicaData& operator=(const ReplicaData&) = delete;

    virtual void Clear() = 0;
    // Stores under the given id, replacing what was there; the replica's own id is not read.
    virtual void Put(std::int64_t replicaId, std::shared_ptr<model::Replica> replica) = 0;
    // Null when absent.
    virtual std::shared_ptr<model::Replica> Find(std::int64_t replicaId) = 0;
    // An absent id is no error.
    virtual void Remove(std::int64_t replicaId) = 0;
    // The map itself; callers may erase from it.
    virtual ReplicaMap& GetAll() = 0;
};

class DefaultReplicaData final : public ReplicaData
{
public:
    void Clear() override { m_replicas.clear(); }
    void Put(std::int64_t replicaId, std::shared_ptr<model::Replica> replica) override
    {
        m_replicas[replicaId] = std::move(replica);
    }
    std::shared_ptr<model::Replica> Find(std::int64_t replicaId) override
    {
        const auto it = m_replicas.find(replicaId);
        return it != m_replicas.end() ? it->second : nullptr;
    }
    void Remove(std::int64_t replicaId) override { m_replicas.erase(replicaId); }
    ReplicaMap& GetAll() override { return m_replicas; }

private:
    ReplicaMap m_replicas;
};

} // namespace nolva::client::replica
