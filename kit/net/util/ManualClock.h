// A clock that moves only when told, for tests and simulations of the timed protocol code: both readings
// of its Clock advance together, so a test drives executors and resend deadlines with one Advance.
#pragma once

#include "net/util/Clock.h"

#include <cstdint>

namespace nolva::net::util
{

class ManualClock
{
public:
    // Arbitrary non-zero starting points, so that code treating 0 as "never" is exercised honestly.
    static constexpr std::int64_t kStartNanoseconds = 1'000'000'000'000;
    static constexpr std::int64_t kStartTicks = 17'000'000'000'000'000;

    ManualClock() = default;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // The seam view; it refers to this object, which must outlive every user of the view.
    Clock GetClock()
    {
        return Clock{[this] { return m_nanoseconds; }, [this] { return m_nanoseconds / 100 + m_tickOffset; }};
    }

    std::int64_t Nanoseconds() const { return m_nanoseconds; }
    std::int64_t Ticks() const { return m_nanoseconds / 100 + m_tickOffset; }

    void AdvanceNanoseconds(std::int64_t nanoseconds) { m_nanoseconds += nanoseconds; }
    void AdvanceMilliseconds(std::int64_t milliseconds)
    {
        m_nanoseconds += milliseconds * kNanosecondsPerMillisecond;
    }

private:
    std::int64_t m_nanoseconds = kStartNanoseconds;
    std::int64_t m_tickOffset = kStartTicks - kStartNanoseconds / 100;
};

} // namespace nolva::net::util
