// A first-in first-out executor whose owner runs one task per pass with RunOne.
// Execute may be called from any thread; the task runs on the caller of RunOne with no lock held.
#pragma once

#include "net/util/concurrent/Executor.h"

#include <deque>
#include <functional>
#include <mutex>

namespace nolva::net::util::concurrent
{

class QueuedExecutor : public Executor
{
public:
    QueuedExecutor() = default;
    ~QueuedExecutor() override;
    QueuedExecutor(const QueuedExecutor&) = delete;
    QueuedExecutor& operator=(const QueuedExecutor&) = delete;

    void Execute(std::function<void()> task) override;

    // Runs the oldest queued task, if any; false when the queue was empty.
    bool RunOne();

    std::size_t Size() const;

private:
    std::deque<std::function<void()>> m_queue; // oldest first
    mutable std::mutex m_mutex;
};

} // namespace nolva::net::util::concurrent
