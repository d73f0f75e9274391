/*
 * Both collecting paths stamp the clock when they finish, and the next due time counts from that
 * stamp, so a collection made early also restarts the interval.
 */
#include "client/ingame/sync/ScheduledSyncGroup.h"

#include "net/util/Saturating.h"

#include <typeinfo>

namespace nolva::client::ingame::sync
{

ScheduledSyncGroup::ScheduledSyncGroup(net::util::Clock clock) : m_clock(std::move(clock)) {}

void ScheduledSyncGroup::Sync(PropertyMap& map)
{
    SyncGroup::Sync(map);
    m_lastSyncNanoseconds = m_clock.MonotonicNanoseconds();
}

void ScheduledSyncGroup::SyncChanges(ChangeCollector& collector)
{
    // An exact type match proves there is no derived Sync to bypass; any other type goes through
    // the base, which calls the virtual Sync.
    if (typeid(*this) != typeid(ScheduledSyncGroup))
    {
        SyncGroup::SyncChanges(collector);
        return;
    }
    WriteValues(collector);
    m_lastSyncNanoseconds = m_clock.MonotonicNanoseconds();
}

void ScheduledSyncGroup::SetTicksPerSecond(std::int32_t ticksPerSecond)
{
    m_intervalMs = ticksPerSecond > 0 ? 1000 / ticksPerSecond : kNeverMs;
}

bool ScheduledSyncGroup::IsDue() const
{
    // With 200 ms and a stamp of 1,000,000,000, the group is due from 1,200,000,001.
    const std::int64_t dueAfter = net::util::SaturatingAdd(
        m_lastSyncNanoseconds,
        net::util::SaturatingMultiply(m_intervalMs, net::util::kNanosecondsPerMillisecond));
    // A saturated sum is the largest reading, which no clock passes.
    return m_clock.MonotonicNanoseconds() > dueAfter;
}

} // namespace nolva::client::ingame::sync
