// The state that all copies of one FutureTask share: the task, its promise and future, and the flags that
// make a run happen at most once and not at all after cancelling.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace nolva::net::util::concurrent::detail
{

template <typename T>
class FutureTaskContext
{
public:
    explicit FutureTaskContext(std::function<T()> task)
        : m_task(std::move(task)), m_future(m_promise.get_future())
    {
    }
    FutureTaskContext(const FutureTaskContext&) = delete;
    FutureTaskContext& operator=(const FutureTaskContext&) = delete;

    // A run that has not started yet will do nothing.
    void Cancel() noexcept { m_cancelled.store(true); }
    bool IsCancelled() const noexcept { return m_cancelled.load(); }
    // True once the task has run and the promise is fulfilled.
    bool IsDone() const noexcept { return m_done.load(); }
    std::future<T>& GetFuture() noexcept { return m_future; }

    // Runs the task once, unless cancelled; later calls (from copies of the task) do nothing.
    void Run()
    {
        if (m_cancelled.load() || m_started.exchange(true))
        {
            return;
        }
        if constexpr (std::is_void_v<T>)
        {
            if (m_task)
            {
                m_task();
            }
            m_promise.set_value();
        }
        else
        {
            m_promise.set_value(m_task ? m_task() : T{});
        }
        m_done.store(true);
    }

private:
    std::function<T()> m_task;
    std::promise<T> m_promise;
    std::future<T> m_future;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_done{false};
};

} // namespace nolva::net::util::concurrent::detail
