// The replica service's listing of a room's replicas, a test hook.
#include "devserver/replica/ReplicaService.h"

namespace nolva::devserver
{

std::vector<replica_wire::ReplicaRecord> ReplicaService::ListReplicas(std::int64_t roomId) const
{
    std::vector<replica_wire::ReplicaRecord> listed;
    const auto room = m_roomReplicas.find(roomId);
    if (room == m_roomReplicas.end())
    {
        return listed;
    }
    listed.reserve(room->second.size());
    for (const std::int64_t id : room->second)
    {
        if (const auto found = m_replicas.find(id); found != m_replicas.end())
        {
            listed.push_back(found->second.record);
        }
    }
    return listed;
}

} // namespace nolva::devserver
