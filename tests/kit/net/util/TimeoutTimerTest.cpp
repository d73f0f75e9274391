// The reliable-UDP layer's one-shot timer: fires once, restarts push it back, destruction cancels, and a
// zero interval re-armed from its own action never spins inside one poll.
#include "net/util/TimeoutTimer.h"

#include "net/util/ManualClock.h"
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolva::net::util
{
namespace
{

class TimeoutTimerTest : public ::testing::Test
{
protected:
    // Time moves by hand and timers fire inside Poll, so both steps are needed, in this order.
    void Advance(std::int64_t ms)
    {
        m_clock.AdvanceMilliseconds(ms);
        m_executor.Poll();
    }

    // Declared before the executor, whose clock function reads it, so it is built first and
    // destroyed last.
    ManualClock m_clock;
    concurrent::DefaultScheduledExecutor m_executor{[this] { return m_clock.Nanoseconds(); }};
    int m_fired = 0;
};

TEST_F(TimeoutTimerTest, FiresOnceAfterTheIntervalFromTheLastStart)
{
    TimeoutTimer timer(
        &m_executor, [this] { ++m_fired; }, 20);
    EXPECT_EQ(timer.GetInterval(), 20'000'000);
    ASSERT_TRUE(timer.Start());
    Advance(15);
    // The second start moves the deadline from 20 ms to 35 ms. Nothing may fire at 30 ms, and the
    // Advance(5) below reaches 35.
    ASSERT_TRUE(timer.Start());
    Advance(15);
    EXPECT_EQ(m_fired, 0);
    Advance(5);
    EXPECT_EQ(m_fired, 1);
    // Once fired, the timer refuses to start again.
    EXPECT_FALSE(timer.Start());
    Advance(100);
    EXPECT_EQ(m_fired, 1);
}

TEST_F(TimeoutTimerTest, DestroyedTimerNeverFires)
{
    auto timer = std::make_unique<TimeoutTimer>(
        &m_executor, [this] { ++m_fired; }, 20);
    timer->Start();
    timer.reset();
    Advance(20);
    EXPECT_EQ(m_fired, 0);
}

TEST_F(TimeoutTimerTest, ActionMayDestroyItsOwnTimer)
{
    std::unique_ptr<TimeoutTimer> timer;
    timer = std::make_unique<TimeoutTimer>(
        &m_executor,
        [&]
        {
            ++m_fired;
            // This destroys the timer while its own action is running.
            timer.reset();
        },
        20);
    timer->Start();
    Advance(20);
    EXPECT_EQ(m_fired, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(TimeoutTimerTest, ZeroIntervalReArmedFromItsActionRunsOncePerPoll)
{
    std::unique_ptr<TimeoutTimer> timer;
    std::function<void()> again = [&]
    {
        ++m_fired;
        // The assignment destroys the timer whose action is running now and puts a new one in its
        // place.
        timer = std::make_unique<TimeoutTimer>(&m_executor, again, 0);
        timer->Start();
    };
    timer = std::make_unique<TimeoutTimer>(&m_executor, again, 0);
    timer->Start();
    m_executor.Poll();
    // A zero interval still waits for the clock to move, which keeps a timer that re-arms itself
    // from looping inside one Poll.
    EXPECT_EQ(m_fired, 0) << "the clock has not moved since the start";
    Advance(1);
    Advance(1);
    EXPECT_EQ(m_fired, 2);
}

} // namespace
} // namespace nolva::net::util
