// A sync group that falls due by time at a rate in ticks per second, for values that change continuously.
// Time comes from the clock seam, so tests drive it with a ManualClock.
#pragma once

#include "client/ingame/sync/SyncGroup.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <limits>

namespace nolva::client::ingame::sync
{

class ScheduledSyncGroup : public SyncGroup
{
public:
    static constexpr std::int64_t kDefaultIntervalMs = 200;
    static constexpr std::int64_t kNeverMs = std::numeric_limits<std::int64_t>::max();

    // An empty clock reads the real monotonic clock.
    explicit ScheduledSyncGroup(net::util::Clock clock = {});

    bool ShouldSync() const override { return IsDue(); }
    bool ShouldApply() const override { return true; }
    // Stamps the time, also when the group was collected regardless of being due.
    void Sync(PropertyMap& map) override;
    // Straight into the collector; a class derived from this one goes through its Sync.
    void SyncChanges(ChangeCollector& collector) override;

    // n > 0: interval 1000 / n ms (integer division, so above 1000 it is 0: due whenever the clock moved);
    // n <= 0: never due.
    void SetTicksPerSecond(std::int32_t ticksPerSecond);
    // Strictly later than the last sync plus the interval; the sum saturates, so kNeverMs is never due.
    bool IsDue() const;

    std::int64_t GetIntervalMs() const { return m_intervalMs; }
    std::int64_t GetLastSyncNanoseconds() const { return m_lastSyncNanoseconds; }

private:
    net::util::Clock m_clock;
    std::int64_t m_intervalMs = kDefaultIntervalMs;
    // 0 until the first Sync, so a new group is due at once.
    std::int64_t m_lastSyncNanoseconds = 0;
};

} // namespace nolva::client::ingame::sync
