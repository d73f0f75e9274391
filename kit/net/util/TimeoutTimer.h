// The reliable-UDP layer's one-shot timer on a scheduled executor. Start schedules a run one interval
// from now (again: the earlier run is cancelled); the run moves the action out and calls it once, so a
// fired timer is spent. Destroying the timer cancels its run. Not thread-safe: one owner thread.
#pragma once

#include "net/util/concurrent/ScheduledExecutor.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nolva::net::util
{

class TimeoutTimer
{
public:
    // executor: not owned, must outlive the timer. An interval of 0 still waits for a later poll than the
    // one that starts the timer, so a timer re-armed from its own action can never spin inside one poll.
    TimeoutTimer(concurrent::ScheduledExecutor* executor, std::function<void()> action,
                 std::int64_t intervalMilliseconds);
    ~TimeoutTimer();
    TimeoutTimer(const TimeoutTimer&) = delete;
    TimeoutTimer& operator=(const TimeoutTimer&) = delete;

    // False, and nothing scheduled, when the timer has no action (it has fired).
    bool Start();

    bool HasAction() const { return static_cast<bool>(m_action); }
    std::int64_t GetInterval() const { return m_interval; }

private:
    void OnFire();

    concurrent::ScheduledExecutor* m_executor;
    std::function<void()> m_action;
    std::shared_ptr<bool> m_cancelled; // of the pending run
    std::int64_t m_interval;           // nanoseconds
};

} // namespace nolva::net::util
