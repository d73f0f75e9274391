// The heartbeat's one-shot timer.
#include "net/util/ConcurrentTimeoutTimer.h"

#include <utility>

namespace nolva::net::util
{

ConcurrentTimeoutTimer::ConcurrentTimeoutTimer(concurrent::ScheduledExecutor* executor,
                                               std::function<void()> action, std::int64_t delay)
    : m_executor(executor), m_action(std::move(action)), m_delay(delay)
{
}

ConcurrentTimeoutTimer::ConcurrentTimeoutTimer(const ConcurrentTimeoutTimer& other)
{
    std::lock_guard<std::mutex> lock(other.m_mutex);
    m_executor = other.m_executor;
    m_action = other.m_action;
    m_delay = other.m_delay;
}

ConcurrentTimeoutTimer& ConcurrentTimeoutTimer::operator=(const ConcurrentTimeoutTimer& other)
{
    // Self-assignment would otherwise cancel the timer's own pending run.
    if (this == &other)
    {
        return *this;
    }
    concurrent::ScheduledExecutor* executor = nullptr;
    std::function<void()> action;
    std::int64_t delay = 0;
    {
        // The two mutexes are held in turn, never together, so that a = b and b = a on two threads
        // cannot deadlock.
        std::lock_guard<std::mutex> lock(other.m_mutex);
        executor = other.m_executor;
        action = other.m_action;
        delay = other.m_delay;
    }
    std::function<void()> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pendingRun)
        {
            m_pendingRun->Cancel();
            m_pendingRun.reset();
        }
        m_executor = executor;
        old = std::exchange(m_action, std::move(action));
        m_delay = delay;
    }
    // The old action (and what it captured) goes with no lock held.
    return *this;
}

ConcurrentTimeoutTimer::~ConcurrentTimeoutTimer()
{
    Cancel();
    m_pendingRun.reset();
}

bool ConcurrentTimeoutTimer::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_action || m_executor == nullptr)
    {
        return false;
    }
    // Re-arming replaces the earlier run: with a 5 s delay, starting at 0 s and again at 3 s makes
    // the action due at 8 s.
    if (m_pendingRun)
    {
        m_pendingRun->Cancel();
    }
    concurrent::FutureTask<void> run([this] { OnFire(); });
    // Taken before run is moved into the executor; a later Start, Cancel or assignment stops the
    // run through this context.
    m_pendingRun = run.GetContext();
    m_executor->Schedule(std::move(run), m_delay);
    return true;
}

void ConcurrentTimeoutTimer::Cancel()
{
    // Declared outside the locked block so that the action's captures are destroyed after the
    // unlock; a destructor among them may call this timer, whose mutex is not recursive.
    std::function<void()> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pendingRun)
        {
            m_pendingRun->Cancel();
        }
        old = std::move(m_action);
        // A moved-from std::function is in an unspecified state, so the explicit null is what
        // makes later emptiness tests reliable.
        m_action = nullptr;
    }
}

bool ConcurrentTimeoutTimer::HasAction() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_action);
}

void ConcurrentTimeoutTimer::OnFire()
{
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taking the action out spends the timer: a later Start returns false until an assignment
        // brings a new action.
        action = std::move(m_action);
        m_action = nullptr;
    }
    // The action may replace or destroy this timer: nothing of it is touched from here on.
    if (action)
    {
        action();
    }
}

} // namespace nolva::net::util
