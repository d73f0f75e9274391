// An executor that also runs tasks after a delay.
#pragma once

#include "net/util/concurrent/Executor.h"

#include <cstdint>
#include <functional>

namespace nolva::net::util::concurrent
{

class ScheduledExecutor : public Executor
{
public:
    // Runs the task at the first poll at or after now + delay (nanoseconds; 0 or less: the next poll).
    // An empty task is ignored.
    virtual void Schedule(std::function<void()> task, std::int64_t delay) = 0;
};

} // namespace nolva::net::util::concurrent
