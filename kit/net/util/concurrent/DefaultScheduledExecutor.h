// The executor for timed work: a deadline-ordered queue of tasks that the owner's Poll runs when due.
// It starts no thread. Execute and Schedule may be called from any thread and from inside a running task;
// tasks run on the thread that calls Poll, with no lock held, so a task may schedule, cancel, or even
// destroy the executor's owner (Poll then stops at once).
#pragma once

#include "net/util/concurrent/ScheduledExecutor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace nolva::net::util::concurrent
{

class DefaultScheduledExecutor : public ScheduledExecutor
{
public:
    // monotonicNanoseconds: the clock seam; empty reads the steady clock.
    explicit DefaultScheduledExecutor(std::function<std::int64_t()> monotonicNanoseconds = {});
    // Drops the queued tasks without running them.
    ~DefaultScheduledExecutor() override;
    DefaultScheduledExecutor(const DefaultScheduledExecutor&) = delete;
    DefaultScheduledExecutor& operator=(const DefaultScheduledExecutor&) = delete;

    void Execute(std::function<void()> task) override;
    void Schedule(std::function<void()> task, std::int64_t delay) override;

    // Runs every task due at the moment of the call, earliest deadline first (equal deadlines in the order
    // they were added). The clock is read once, and not at all when nothing is queued; a task added during
    // the poll runs in it only when its deadline is not later than that reading.
    void Poll();

    // Tasks queued, cancelled timer runs included.
    std::size_t Size() const;

private:
    struct Entry
    {
        std::function<void()> task;
        std::int64_t deadline;
        std::uint64_t order; // tie-break: first added, first run
    };
    struct Later
    {
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.order > b.order;
        }
    };

    std::int64_t Now() const;
    void Add(std::function<void()> task, std::int64_t deadline);

    mutable std::recursive_mutex m_mutex;
    std::vector<Entry> m_queue; // a heap under Later: the earliest deadline at the front
    std::uint64_t m_nextOrder = 0;
    std::function<std::int64_t()> m_clock;
    // Expires when the executor is destroyed, so that Poll notices a task that destroyed it.
    std::shared_ptr<char> m_alive;
};

} // namespace nolva::net::util::concurrent
