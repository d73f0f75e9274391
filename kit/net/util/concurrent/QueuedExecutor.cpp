// The first-in first-out executor.
#include "net/util/concurrent/QueuedExecutor.h"

#include <utility>

namespace nolva::net::util::concurrent
{

QueuedExecutor::~QueuedExecutor()
{
    // Destroy the tasks outside the lock: their captures may call Execute while going.
    std::deque<std::function<void()>> queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queue.swap(m_queue);
    }
}

void QueuedExecutor::Execute(std::function<void()> task)
{
    if (!task)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(task));
}

bool QueuedExecutor::RunOne()
{
    std::function<void()> task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty())
        {
            return false;
        }
        task = std::move(m_queue.front());
        m_queue.pop_front();
    }
    task();
    return true;
}

std::size_t QueuedExecutor::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

} // namespace nolva::net::util::concurrent
