// A one-shot, re-armable, cancellable timer on a scheduled executor (the heartbeat's timers).
// Start arms it (again: the earlier run is cancelled and the deadline moves to a full delay after now);
// when it comes due the action runs once and the timer is spent; Cancel stops it for good. The action runs
// with no lock of the timer held, so it may start, cancel or replace its own timer.
#pragma once

#include "net/util/concurrent/FutureTask.h"
#include "net/util/concurrent/ScheduledExecutor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace nolva::net::util
{

class ConcurrentTimeoutTimer
{
public:
    using Context = concurrent::detail::FutureTaskContext<void>;

    // No executor, no action: Start returns false.
    ConcurrentTimeoutTimer() = default;
    // executor: not owned, must outlive the timer's scheduled runs. delay: nanoseconds.
    ConcurrentTimeoutTimer(concurrent::ScheduledExecutor* executor, std::function<void()> action,
                           std::int64_t delay);
    // A copy takes the executor, action and delay but not the source's pending run, which would fire into
    // the source; it starts idle.
    ConcurrentTimeoutTimer(const ConcurrentTimeoutTimer& other);
    // Cancels this timer's own pending run first, so that a replaced timer never fires the new action early.
    ConcurrentTimeoutTimer& operator=(const ConcurrentTimeoutTimer& other);
    ~ConcurrentTimeoutTimer();

    // Arms or re-arms; false (and nothing scheduled) when there is no action or no executor.
    bool Start();
    // Cancels the pending run and drops the action: Start returns false from now on.
    void Cancel();

    bool HasAction() const;
    std::int64_t GetDelay() const { return m_delay; }

private:
    void OnFire();

    concurrent::ScheduledExecutor* m_executor = nullptr;
    std::function<void()> m_action;
    std::shared_ptr<Context> m_pendingRun;
    std::int64_t m_delay = 0;
    mutable std::mutex m_mutex;
};

} // namespace nolva::net::util
