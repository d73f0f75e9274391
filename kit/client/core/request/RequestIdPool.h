// The source of request ids of one request dispatcher: 1 to 256 are free at first; returned ids are reused
// in the order they came back, and the counter is consulted only when no id is free.
#pragma once

#include <cstdint>
#include <deque>

namespace nolva::client::core::request
{

class RequestIdPool
{
public:
    static constexpr std::int32_t kInitialFreeIds = 256;

    RequestIdPool();

    // Never 0, which marks a message of no pending request. 0 only when every positive id is in use.
    std::int32_t Take();
    void Return(std::int32_t requestId);

    std::size_t GetFreeCount() const { return m_freeRequestIds.size(); }

private:
    std::int32_t m_nextRequestId;
    std::deque<std::int32_t> m_freeRequestIds;
};

} // namespace nolva::client::core::request
