// A cancellable task with a future, stored in a std::function<void()> when handed to an executor.
// Copies share one context: cancelling through any holder stops a run that has not started, and the task
// runs at most once however many copies are called.
#pragma once

#include "net/util/concurrent/detail/FutureTaskContext.h"

#include <functional>
#include <memory>
#include <utility>

namespace nolva::net::util::concurrent
{

template <typename T>
class FutureTask
{
public:
    using Context = detail::FutureTaskContext<T>;

    explicit FutureTask(std::function<T()> task) : m_context(std::make_shared<Context>(std::move(task))) {}

    void operator()() const { m_context->Run(); }

    void Cancel() const noexcept { m_context->Cancel(); }
    const std::shared_ptr<Context>& GetContext() const noexcept { return m_context; }

private:
    std::shared_ptr<Context> m_context;
};

} // namespace nolva::net::util::concurrent
