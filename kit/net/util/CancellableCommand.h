// The task that a TimeoutTimer schedules: it runs its function only while the shared flag is false.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace nolva::net::util
{

class CancellableCommand
{
public:
    CancellableCommand(std::function<void()> task, std::shared_ptr<bool> cancelled)
        : m_task(std::move(task)), m_cancelled(std::move(cancelled))
    {
    }

    void operator()() const
    {
        if (m_cancelled && !*m_cancelled && m_task)
        {
            m_task();
        }
    }

private:
    std::function<void()> m_task;
    std::shared_ptr<bool> m_cancelled;
};

} // namespace nolva::net::util
