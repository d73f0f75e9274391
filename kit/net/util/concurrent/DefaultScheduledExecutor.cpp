// The deadline-ordered executor.
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include "net/util/Clock.h"
#include "net/util/Saturating.h"

#include <algorithm>
#include <utility>

namespace nolva::net::util::concurrent
{

DefaultScheduledExecutor::DefaultScheduledExecutor(std::function<std::int64_t()> monotonicNanoseconds)
    : m_clock(std::move(monotonicNanoseconds)), m_alive(std::make_shared<char>('\0'))
{
}

DefaultScheduledExecutor::~DefaultScheduledExecutor()
{
    // Tasks may own objects whose destructors call back into Execute; destroy them outside the lock.
    std::vector<Entry> queue;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // After the swap m_queue is empty but still usable, so a task destructor that calls
        // Execute adds to it without disturbing the entries being destroyed.
        queue.swap(m_queue);
    }
    queue.clear();
}

std::int64_t DefaultScheduledExecutor::Now() const
{
    return m_clock ? m_clock() : Clock::RealMonotonicNanoseconds();
}

void DefaultScheduledExecutor::Execute(std::function<void()> task)
{
    if (!task)
    {
        return;
    }
    Add(std::move(task), Now());
}

void DefaultScheduledExecutor::Schedule(std::function<void()> task, std::int64_t delay)
{
    if (!task)
    {
        return;
    }
    const std::int64_t now = Now();
    std::int64_t deadline = now;
    // A delay of 0 or less leaves the deadline at now. In a poll that read 1000, such a task added
    // while the clock still reads 1000 runs in that poll; added at 1001, it waits for the next.
    if (delay > 0)
    {
        // Saturate instead of overflowing on absurd delays.
        deadline = SaturatingAdd(now, delay);
    }
    Add(std::move(task), deadline);
}

void DefaultScheduledExecutor::Add(std::function<void()> task, std::int64_t deadline)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The order number is taken under the lock, so equal deadlines run in the order their entries
    // joined the queue.
    m_queue.push_back(Entry{std::move(task), deadline, m_nextOrder++});
    std::push_heap(m_queue.begin(), m_queue.end(), Later{});
}

void DefaultScheduledExecutor::Poll()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_queue.empty())
        {
            return;
        }
    }
    const std::int64_t pollTime = Now();
    // This local copy stays readable after a task has destroyed the executor, when no member may
    // be touched.
    const std::weak_ptr<char> alive = m_alive;
    for (;;)
    {
        std::function<void()> task;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (m_queue.empty() || m_queue.front().deadline > pollTime)
            {
                return;
            }
            // Take the entry out before the task runs: whatever the task adds, the entry removed is this one.
            std::pop_heap(m_queue.begin(), m_queue.end(), Later{});
            task = std::move(m_queue.back().task);
            m_queue.pop_back();
        }
        task();
        // Destroying the captures may also destroy the executor, so it must happen before the
        // check below; otherwise the next pass could lock a mutex that is gone.
        task = nullptr;
        if (alive.expired())
        {
            return;
        }
    }
}

std::size_t DefaultScheduledExecutor::Size() const
{
    // A task that Poll is running has already left the queue and is not counted.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_queue.size();
}

} // namespace nolva::net::util::concurrent
