// The heartbeat's one-shot timer on a manually clocked executor: re-arming, firing once, cancelling,
// replacing by assignment (also from inside its own action).
#include "net/util/ConcurrentTimeoutTimer.h"

#include "net/util/ManualClock.h"
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace nolva::net::util
{
namespace
{

constexpr std::int64_t kDelay = 100'000'000; // 100 ms

class ConcurrentTimeoutTimerTest : public ::testing::Test
{
protected:
    // Moves the clock first and polls second, so that runs which have just come due execute inside
    // this call, on the test's own thread. No test here sleeps or depends on real time.
    void Advance(std::int64_t ms)
    {
        m_clock.AdvanceMilliseconds(ms);
        m_executor.Poll();
    }

    ManualClock m_clock;
    // The executor reads the time through m_clock, so it is declared after the clock and therefore
    // destroyed before it.
    concurrent::DefaultScheduledExecutor m_executor{[this] { return m_clock.Nanoseconds(); }};
    int m_fired = 0;
};

TEST_F(ConcurrentTimeoutTimerTest, TimerWithoutActionDoesNotStart)
{
    ConcurrentTimeoutTimer none;
    EXPECT_FALSE(none.Start());
    ConcurrentTimeoutTimer noAction(&m_executor, nullptr, kDelay);
    EXPECT_FALSE(noAction.Start());
    EXPECT_EQ(m_executor.Size(), 0u);
}

// With times in ms from the first start: the runs are due at 100 and, after the restart at 60, at
// 160. At 100 the outdated run is used up without firing, which leaves one run queued; at 159
// nothing happens, and at 160 the action fires and is spent.
TEST_F(ConcurrentTimeoutTimerTest, StartedTwiceFiresOnceOneDelayAfterTheSecondStart)
{
    ConcurrentTimeoutTimer timer(
        &m_executor, [this] { ++m_fired; }, kDelay);
    ASSERT_TRUE(timer.Start());
    Advance(60);
    ASSERT_TRUE(timer.Start());
    Advance(40); // the first run comes due and does nothing
    EXPECT_EQ(m_fired, 0);
    EXPECT_EQ(m_executor.Size(), 1u);
    Advance(59);
    EXPECT_EQ(m_fired, 0);
    Advance(1);
    EXPECT_EQ(m_fired, 1);
    EXPECT_FALSE(timer.HasAction());
}

TEST_F(ConcurrentTimeoutTimerTest, SpentOrCancelledTimerCannotStartAgain)
{
    ConcurrentTimeoutTimer fired(
        &m_executor, [this] { ++m_fired; }, kDelay);
    fired.Start();
    Advance(100);
    EXPECT_EQ(m_fired, 1);
    EXPECT_FALSE(fired.Start());
    EXPECT_EQ(m_executor.Size(), 0u);

    ConcurrentTimeoutTimer cancelled(
        &m_executor, [this] { ++m_fired; }, kDelay);
    cancelled.Start();
    cancelled.Cancel();
    EXPECT_FALSE(cancelled.Start());
    Advance(100);
    EXPECT_EQ(m_fired, 1);
}

// The action assigns to the very timer that is running it, so the timer must survive losing its
// old action in the middle of the call. Each new run is due 100 ms after the current time, so one
// Poll fires one beat: three steps give three beats, with the fourth still queued.
TEST_F(ConcurrentTimeoutTimerTest, ActionMayReplaceAndRestartItsOwnTimer)
{
    ConcurrentTimeoutTimer timer;
    std::function<void()> beat = [&]
    {
        ++m_fired;
        timer = ConcurrentTimeoutTimer(&m_executor, beat, kDelay);
        timer.Start();
    };
    timer = ConcurrentTimeoutTimer(&m_executor, beat, kDelay);
    timer.Start();
    for (int i = 0; i < 3; ++i)
    {
        Advance(100);
    }
    EXPECT_EQ(m_fired, 3);
    EXPECT_EQ(m_executor.Size(), 1u);
}

// The old run is due at 100 and the replacement comes at 50. At 100 neither action may run, the
// old one because it was replaced and the new one because it was never started. Started at 100,
// the new one fires at 200.
TEST_F(ConcurrentTimeoutTimerTest, ReplacingAnArmedTimerCancelsItsRun)
{
    int replaced = 0;
    ConcurrentTimeoutTimer timer(
        &m_executor, [this] { ++m_fired; }, kDelay);
    timer.Start();
    Advance(50);
    // Not started: the armed run of the old timer must not fire the new action at the old deadline.
    timer = ConcurrentTimeoutTimer(
        &m_executor, [&] { ++replaced; }, kDelay);
    Advance(50);
    EXPECT_EQ(m_fired, 0);
    EXPECT_EQ(replaced, 0);
    timer.Start();
    Advance(100);
    EXPECT_EQ(replaced, 1);
}

TEST_F(ConcurrentTimeoutTimerTest, DestroyedTimerNeverFires)
{
    auto timer = std::make_unique<ConcurrentTimeoutTimer>(
        &m_executor, [this] { ++m_fired; }, kDelay);
    timer->Start();
    // The timer goes away while its run is still pending, and the executor lives on and is polled
    // at the deadline.
    timer.reset();
    Advance(100);
    EXPECT_EQ(m_fired, 0);
}

} // namespace
} // namespace nolva::net::util
