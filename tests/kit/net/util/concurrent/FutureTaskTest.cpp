// The cancellable task with a future, alone and queued on an executor.
#include "net/util/concurrent/FutureTask.h"

#include "net/util/ManualClock.h"
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace nolva::net::util::concurrent
{
namespace
{

// Waiting for zero seconds asks for the state without blocking the test.
bool IsReady(std::future<void>& future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST(FutureTask, RunFulfilsTheFutureAndCopiesShareOneRun)
{
    int runs = 0;
    FutureTask<void> task([&] { ++runs; });
    // The copy shares its context with the original. Whichever is called first does the work, the
    // second call does nothing, and the result can be seen through both.
    const FutureTask<void> copy = task;
    EXPECT_FALSE(IsReady(task.GetContext()->GetFuture()));
    task();
    copy();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(task.GetContext()->IsDone());
    EXPECT_TRUE(IsReady(copy.GetContext()->GetFuture()));
}

TEST(FutureTask, CancelledTaskThatComesDueRunsNothing)
{
    ManualClock clock;
    DefaultScheduledExecutor executor([&clock] { return clock.Nanoseconds(); });
    int runs = 0;
    FutureTask<void> task([&] { ++runs; });
    executor.Schedule(task, 1'000'000);
    // Cancelling after scheduling still reaches the queued task, because copies share one state.
    // The entry stays in the queue until it is due, then Poll removes it without running the
    // function.
    task.Cancel();
    clock.AdvanceMilliseconds(1);
    executor.Poll();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(executor.Size(), 0u);
    EXPECT_TRUE(task.GetContext()->IsCancelled());
    EXPECT_FALSE(task.GetContext()->IsDone());
    // Cancelling does not fulfil the future, so a caller that waits on it would not be woken by
    // the cancellation.
    EXPECT_FALSE(IsReady(task.GetContext()->GetFuture()));
}

TEST(FutureTask, ValueResultReachesTheFuture)
{
    FutureTask<int> task([] { return 42; });
    task();
    EXPECT_EQ(task.GetContext()->GetFuture().get(), 42);
}

} // namespace
} // namespace nolva::net::util::concurrent
