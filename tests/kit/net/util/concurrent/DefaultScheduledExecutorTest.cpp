// The deadline-ordered executor driven by a manual clock: order, delays, re-entry, destruction.
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::util::concurrent
{
namespace
{

// Nanoseconds in a millisecond; the executor takes its delays in nanoseconds.
constexpr std::int64_t kMs = 1'000'000;

class DefaultScheduledExecutorTest : public ::testing::Test
{
protected:
    // Declared before the executor because the executor's clock function reads it, and members are
    // destroyed in reverse order.
    ManualClock m_clock;
    std::int64_t m_clockReads = 0;
    // Held by pointer so that a test can destroy the executor midway, even from a task that runs
    // on it. The clock function counts its calls, which shows how often the executor asks for the
    // time.
    std::unique_ptr<DefaultScheduledExecutor> m_executor = std::make_unique<DefaultScheduledExecutor>(
        [this]
        {
            ++m_clockReads;
            return m_clock.Nanoseconds();
        });
    std::vector<std::string> m_ran;

    // The name is captured by value, as the task runs after this call has returned.
    std::function<void()> Record(std::string name)
    {
        return [this, name] { m_ran.push_back(name); };
    }
};

TEST_F(DefaultScheduledExecutorTest, PollOnAnEmptyExecutorDoesNotReadTheClock)
{
    m_executor->Poll();
    EXPECT_EQ(m_clockReads, 0);
}

TEST_F(DefaultScheduledExecutorTest, DueTasksRunInDeadlineOrderAndOnlyWhenDue)
{
    struct Case
    {
        const char* name;
        std::int64_t advance; // ms after scheduling
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing due yet", 5, {"now", "execute"}},
        {"between t1 and t2", 10, {"now", "execute", "t10a", "t10b"}},
        {"all due", 30, {"now", "execute", "t10a", "t10b", "t20", "t30"}},
        {"negative delay is due at once", 0, {"now", "execute"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own executor, so tasks not yet due, such as "never", do not carry
        // over into the next one.
        DefaultScheduledExecutor executor([this] { return m_clock.Nanoseconds(); });
        m_ran.clear();
        executor.Schedule(Record("t30"), 30 * kMs);
        executor.Schedule(Record("t10a"), 10 * kMs);
        executor.Schedule(Record("t20"), 20 * kMs);
        executor.Schedule(Record("t10b"), 10 * kMs); // equal deadlines: first added runs first
        // A negative delay counts as due. The task comes out before "execute", which is added
        // after it.
        executor.Schedule(Record("now"), -5);
        executor.Execute(Record("execute"));
        executor.Schedule(Record("never"), std::numeric_limits<std::int64_t>::max()); // saturates
        m_clock.AdvanceMilliseconds(c.advance);
        executor.Poll();
        EXPECT_EQ(m_ran, c.expected);
        // Turns the clock back so that each case starts from the same time.
        m_clock.AdvanceMilliseconds(-c.advance);
    }
}

TEST_F(DefaultScheduledExecutorTest, PollReadsTheClockOnce)
{
    for (int i = 0; i < 5; ++i)
    {
        m_executor->Execute(Record("task"));
    }
    // Adding tasks may read the clock as well, so the count restarts here and covers just the
    // Poll.
    m_clockReads = 0;
    m_executor->Poll();
    EXPECT_EQ(m_ran.size(), 5u);
    EXPECT_EQ(m_clockReads, 1);
}

TEST_F(DefaultScheduledExecutorTest, TaskScheduledWithAPositiveDelayDuringPollWaitsForALaterPoll)
{
    m_executor->Execute(
        [this]
        {
            m_ran.push_back("first");
            // One nanosecond is the smallest positive delay. Since the clock stands still, the
            // task is not due in this Poll nor in the next one.
            m_executor->Schedule(Record("second"), 1);
        });
    m_executor->Poll();
    EXPECT_EQ(m_ran, (std::vector<std::string>{"first"}));
    m_executor->Poll();
    EXPECT_EQ(m_ran.size(), 1u) << "the clock has not moved";
    m_clock.AdvanceNanoseconds(1);
    m_executor->Poll();
    EXPECT_EQ(m_ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(m_executor->Size(), 0u);
}

TEST_F(DefaultScheduledExecutorTest, TaskThatExecutesOnItsOwnExecutorRemovesOnlyItself)
{
    // The new entries share the running entry's deadline: removing "the top" after the task ran would take
    // one of them instead of the task itself.
    m_executor->Execute(
        [this]
        {
            m_ran.push_back("a");
            m_executor->Execute(Record("b"));
            m_executor->Execute(Record("c"));
        });
    m_executor->Schedule(Record("later"), 10 * kMs);
    m_executor->Poll();
    // Unlike a task with a positive delay, tasks added by Execute during a Poll are due at once
    // and run within that same Poll, in the order they were added.
    EXPECT_EQ(m_ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(m_executor->Size(), 1u);
    m_clock.AdvanceMilliseconds(10);
    m_executor->Poll();
    EXPECT_EQ(m_ran, (std::vector<std::string>{"a", "b", "c", "later"}));
}

TEST_F(DefaultScheduledExecutorTest, EmptyTasksAreIgnored)
{
    m_executor->Execute(nullptr);
    // Both forms of an empty function are covered: one made from nullptr and one built by default.
    // Calling either would throw, so they must not reach the queue.
    m_executor->Schedule(std::function<void()>(), 0);
    EXPECT_EQ(m_executor->Size(), 0u);
    m_executor->Poll();
}

TEST_F(DefaultScheduledExecutorTest, DestructionDropsQueuedTasksWithoutRunningThem)
{
    auto sentinel = std::make_shared<int>(0);
    m_executor->Schedule([sentinel, this] { m_ran.push_back("ran"); }, 10 * kMs);
    // The queued task holds the second reference. When the count falls back to 1 after the reset,
    // the executor has destroyed the task and what it captured.
    EXPECT_EQ(sentinel.use_count(), 2);
    m_executor.reset();
    EXPECT_EQ(sentinel.use_count(), 1);
    EXPECT_TRUE(m_ran.empty());
}

TEST_F(DefaultScheduledExecutorTest, TaskMayDestroyTheExecutorItRunsOn)
{
    m_executor->Execute(
        [this]
        {
            m_ran.push_back("destroyer");
            m_executor.reset();
        });
    m_executor->Execute(Record("after"));
    // The task resets m_executor while Poll is still running on that object, so the call goes
    // through a raw pointer. After the task returns, Poll must not touch its members any more. The
    // task "after" is dropped without being run.
    DefaultScheduledExecutor* raw = m_executor.get();
    raw->Poll();
    EXPECT_EQ(m_ran, (std::vector<std::string>{"destroyer"}));
    EXPECT_EQ(m_executor, nullptr);
}

TEST_F(DefaultScheduledExecutorTest, SelfReschedulingTaskRunsOncePerPoll)
{
    int runs = 0;
    std::function<void()> tick = [&]
    {
        ++runs;
        m_executor->Schedule(tick, kMs);
    };
    m_executor->Execute(tick);
    m_executor->Poll();
    // The task was due after 1 ms, but 5 ms pass. It runs once and schedules itself 1 ms from the
    // current time, so the missed intervals are not made up and runs ends at 2.
    m_clock.AdvanceMilliseconds(5);
    m_executor->Poll();
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace nolva::net::util::concurrent
