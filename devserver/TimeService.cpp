#include "devserver/TimeService.h"

#include "client/core/time/message/SyncTimeResponse.h"

namespace nolva::devserver
{

namespace
{

constexpr std::int64_t kTicksPerMillisecond = 10000;

} // namespace

std::int64_t TimeService::NowMilliseconds() const
{
    return m_clock.SystemTicks() / kTicksPerMillisecond + m_skewMs;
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
