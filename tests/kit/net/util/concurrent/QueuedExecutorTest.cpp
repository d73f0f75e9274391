// The first-in first-out executor: one task per pass, re-entry from a task.
#include "net/util/concurrent/QueuedExecutor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolva::net::util::concurrent
{
namespace
{

TEST(QueuedExecutor, RunOneRunsOnlyTheOldestTask)
{
    QueuedExecutor executor;
    std::vector<std::string> ran;
    for (const char* name : {"first", "second", "third"})
    {
        // The name is captured by value, since the loop variable is gone by the time the task
        // runs.
        executor.Execute([&ran, name] { ran.push_back(name); });
    }
    EXPECT_TRUE(executor.RunOne());
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_EQ(executor.Size(), 2u);
    EXPECT_TRUE(executor.RunOne());
    EXPECT_TRUE(executor.RunOne());
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    // With the queue empty, RunOne reports false instead of waiting, which is what ends the loop
    // in the next test.
    EXPECT_FALSE(executor.RunOne());
}

TEST(QueuedExecutor, TaskMayQueueAnotherWithoutDeadlock)
{
    QueuedExecutor executor;
    std::vector<std::string> ran;
    executor.Execute(
        [&]
        {
            ran.push_back("outer");
            // This Execute happens while RunOne is running the outer task. It would deadlock if
            // RunOne held a non-recursive lock during the task. The new task joins the back of the
            // queue, behind "queued before".
            executor.Execute([&] { ran.push_back("inner"); });
        });
    executor.Execute([&] { ran.push_back("queued before"); });
    while (executor.RunOne())
    {
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "queued before", "inner"}));
}

TEST(QueuedExecutor, EmptyTaskIsIgnored)
{
    QueuedExecutor executor;
    executor.Execute(nullptr);
    EXPECT_EQ(executor.Size(), 0u);
    EXPECT_FALSE(executor.RunOne());
}

} // namespace
} // namespace nolva::net::util::concurrent
