// The interface of every executor: tasks handed over now and run later, inside the owner's poll.
#pragma once

#include <functional>

namespace nolva::net::util::concurrent
{

class Executor
{
public:
    virtual ~Executor() = default;
    // Hands over a task to be run by a later poll. An empty task is ignored.
    virtual void Execute(std::function<void()> task) = 0;
};

} // namespace nolva::net::util::concurrent
