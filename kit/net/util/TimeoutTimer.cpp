// The reliable-UDP layer's one-shot timer.
#include "net/util/TimeoutTimer.h"

#include "net/util/CancellableCommand.h"
#include "net/util/Clock.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace nolva::net::util
{

namespace
{
// Keeps the nanosecond count inside int64.
constexpr std::int64_t kMaxMilliseconds = INT64_MAX / kNanosecondsPerMillisecond;
} // namespace

TimeoutTimer::TimeoutTimer(concurrent::ScheduledExecutor* executor, std::function<void()> action,
                           std::int64_t intervalMilliseconds)
    : m_executor(executor), m_action(std::move(action)),
      m_interval(std::clamp<std::int64_t>(intervalMilliseconds, 0, kMaxMilliseconds) *
                 kNanosecondsPerMillisecond)
{
}

TimeoutTimer::~TimeoutTimer()
{
    if (m_cancelled)
    {
        *m_cancelled = true;
    }
}

bool TimeoutTimer::Start()
{
    if (!m_action || m_executor == nullptr)
    {
        return false;
    }
    if (m_cancelled)
    {
        *m_cancelled = true;
    }
    m_cancelled = std::make_shared<bool>(false);
    // One nanosecond at least: a deadline after the running poll's clock reading.
    m_executor->Schedule(CancellableCommand([this] { OnFire(); }, m_cancelled),
                         std::max<std::int64_t>(m_interval, 1));
    return true;
}

void TimeoutTimer::OnFire()
{
    std::function<void()> action = std::move(m_action);
    m_action = nullptr;
    // The action may destroy this timer: nothing of it is touched from here on.
    if (action)
    {
        action();
    }
}

} // namespace nolva::net::util
