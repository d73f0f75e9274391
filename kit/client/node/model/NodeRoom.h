// A room as the master server's directory lists it: which node hosts it, its id there and how full it is.
// Abstract: the services' subclasses give it its primary key.
#pragma once

#include "client/core/UID.h"
#include "client/core/model/Model.h"

#include <cstdint>
#include <memory>

namespace nolva::client::node::model
{

class NodeRoom : public core::model::Model
{
    NOLVA_OBJECT(NodeRoom)

public:
    virtual std::shared_ptr<core::UID>& GetNodeUid() { return m_nodeUid; }
    virtual void SetNodeUid(std::shared_ptr<core::UID> nodeUid) { m_nodeUid = std::move(nodeUid); }
    virtual std::int64_t GetRoomId() const { return m_roomId; }
    virtual void SetRoomId(std::int64_t roomId) { m_roomId = roomId; }
    virtual std::int32_t GetCapacity() const { return m_capacity; }
    virtual void SetCapacity(std::int32_t capacity) { m_capacity = capacity; }
    virtual std::int32_t GetMemberCount() const { return m_memberCount; }
    virtual void SetMemberCount(std::int32_t memberCount) { m_memberCount = memberCount; }

    // Equal to the hosting node's m_uid; null when the stream carried nil.
    std::shared_ptr<core::UID> m_nodeUid;
    long long m_roomId = 0;
    std::int32_t m_capacity = 0;
    std::int32_t m_memberCount = 0;
};

} // namespace nolva::client::node::model
