#include "devserver/TimeService.h"

#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "net/util/Saturating.h"

namespace nolva::devserver
{

std::int64_t TimeService::NowMilliseconds() const
{
    const std::int64_t clockMs = m_clock.SystemTicks() / net::util::kTicksPerMillisecond;
    // Saturated: a test may set any skew, and a wrapped sum would put the server decades the other way.
    return net::util::SaturatingAdd(clockMs, m_skewMs);
}

std::shared_ptr<net::object::Object>
TimeService::SyncTime(const client::core::time::message::SyncTimeMessage& request) const
{
    auto response = std::make_shared<client::core::time::message::SyncTimeResponse>();
    response->m_requestId = request.m_requestId;
    response->m_time = NowMilliseconds();
    return response;
}

bool TimeService::RegisterHandlers(HandlerTable& table)
{
    using client::core::time::message::SyncTimeMessage;
    return table.Add<SyncTimeMessage, client::core::message::DefaultFailureMessage>(
        Access::kOpen, [this](Connection&, const SyncTimeMessage& request) { return SyncTime(request); });
}

} // namespace nolva::devserver
