#include "client/core/request/RequestIdPool.h"

#include <limits>

namespace nolva::client::core::request
{

RequestIdPool::RequestIdPool() : m_nextRequestId(kInitialFreeIds + 1)
{
    for (std::int32_t id = 1; id <= kInitialFreeIds; ++id)
    {
        m_freeRequestIds.push_back(id);
    }
}

std::int32_t RequestIdPool::Take()
{
    if (!m_freeRequestIds.empty())
    {
        const std::int32_t id = m_freeRequestIds.front();
        m_freeRequestIds.pop_front();
        return id;
    }
    // The counter stops rather than wrapping into ids that may still be pending.
    if (m_nextRequestId == std::numeric_limits<std::int32_t>::max())
    {
        return 0;
    }
    return m_nextRequestId++;
}

void RequestIdPool::Return(std::int32_t requestId) { m_freeRequestIds.push_back(requestId); }

} // namespace nolva::client::core::request
