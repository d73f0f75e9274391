#include "devserver/TimeService.h"

#include "client/core/time/message/SyncTimeResponse.h"

#include <limits>

namespace nolva::devserver
{

namespace
{

constexpr std::int64_t kTicksPerMillisecond = 10000;

} // namespace

std::int64_t TimeService::NowMilliseconds() const
{
    const std::int64_t clockMs = m_clock.SystemTicks() / kTicksPerMillisecond;
    // Saturated: a test may set any skew, and a wrapped sum would put the server decades the other way.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    if (m_skewMs > 0 && clockMs > kMax - m_skewMs)
    {
        return kMax;
    }
    if (m_skewMs < 0 && clockMs < kMin - m_skewMs)
    {
        return kMin;
    }
    return clockMs + m_skewMs;
}

std::shared_ptr<net::object::Object>
TimeService::SyncTime(const client::core::time::message::SyncTimeMessage& request) const
{
    auto response = std::make_shared<client::core::time::message::SyncTimeResponse>();
    response->m_requestId = request.m_requestId;
    response->m_time = NowMilliseconds();
    return response;
}

} // namespace nolva::devserver
