// The clock-sync answer: the server's clock in milliseconds moved by the skew, and a skew set as far as a
// test likes still gives a time on the same side instead of a wrapped one.
#include "devserver/TimeService.h"

#include "client/core/time/message/SyncTimeResponse.h"
#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <limits>

namespace nolva::devserver::test
{
namespace
{

using client::core::time::message::SyncTimeMessage;
using client::core::time::message::SyncTimeResponse;

constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(TimeServiceTest, TheAnswerIsTheClockPlusTheSkewWithTheRequestId)
{
    net::util::ManualClock clock;
    TimeService time(clock.GetClock(), 500);
    SyncTimeMessage request;
    request.m_requestId = 7;
    const auto answer = std::dynamic_pointer_cast<SyncTimeResponse>(time.SyncTime(request));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->m_requestId, 7);
    EXPECT_EQ(answer->m_time, clock.Ticks() / kTicksPerMillisecond + 500);
    time.SetSkew(-500);
    EXPECT_EQ(time.NowMilliseconds(), clock.Ticks() / kTicksPerMillisecond - 500);
}

struct SkewCase
{
    const char* name;
    std::int64_t ticks;
    std::int64_t skewMs;
    std::int64_t expected;
};

TEST(TimeServiceTest, AnExtremeSkewSaturatesInsteadOfWrapping)
{
    constexpr std::int64_t kNow = 17'000'000'000'000'000; // 2023, in ticks
    constexpr std::int64_t kBefore1970 = -kNow;
    const SkewCase cases[] = {
        {"largest skew", kNow, kMax, kMax},
        {"largest skew less one clock", kNow, kMax - kNow / kTicksPerMillisecond, kMax},
        {"smallest skew before 1970", kBefore1970, kMin, kMin},
        {"smallest skew after 1970", kNow, kMin, kMin + kNow / kTicksPerMillisecond},
    };
    for (const SkewCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::int64_t ticks = c.ticks;
        TimeService time(net::util::Clock{nullptr, [ticks] { return ticks; }}, c.skewMs);
        EXPECT_EQ(time.NowMilliseconds(), c.expected);
    }
}

} // namespace
} // namespace nolva::devserver::test
