#include "client/ingame/sync/MovementSnapshotBuffer.h"

#include "net/util/Saturating.h"

#include <algorithm>

namespace nolva::client::ingame::sync
{

namespace
{

constexpr int kMaxIntegrationSteps = 100;

// Exact while the difference fits, else in double, so no stamp pair overflows.
double SecondsBetween(std::int64_t later, std::int64_t earlier)
{
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(later, earlier, &difference))
    {
        return static_cast<double>(difference) / 1e9;
    }
    return (static_cast<double>(later) - static_cast<double>(earlier)) / 1e9;
}

} // namespace

MovementSnapshotBuffer::MovementSnapshotBuffer(MovementVector position, net::util::Clock clock)
    : m_clock(std::move(clock))
{
    m_snapshots.reserve(static_cast<std::size_t>(m_maxSnapshots) + 1);
    Reset(MovementSnapshot{position, {}, 0});
}

void MovementSnapshotBuffer::Reset(const MovementSnapshot& snapshot)
{
    m_snapshots.clear();
    for (std::int32_t i = 0; i < m_historyCount; ++i)
    {
        m_snapshots.push_back(snapshot);
    }
    m_cursor = m_historyCount < 1 ? 0 : m_historyCount - 1;
}

void MovementSnapshotBuffer::Push(const MovementSnapshot& snapshot)
{
    m_snapshots.push_back(snapshot);
    while (!m_snapshots.empty() && static_cast<std::int64_t>(m_snapshots.size()) > m_maxSnapshots)
    {
        m_snapshots.erase(m_snapshots.begin());
        if (m_cursor > 0)
        {
            --m_cursor;
        }
    }
}

const MovementSnapshot* MovementSnapshotBuffer::At(std::int32_t offset) const
{
    const std::int64_t index = static_cast<std::int64_t>(m_cursor) + offset;
    if (index < 0 || index >= static_cast<std::int64_t>(m_snapshots.size()))
    {
        return nullptr;
    }
    return &m_snapshots[static_cast<std::size_t>(index)];
}

bool MovementSnapshotBuffer::Advance()
{
    const std::int64_t next = static_cast<std::int64_t>(m_cursor) + 1;
    if (next < 0 || next >= static_cast<std::int64_t>(m_snapshots.size()))
    {
        return false;
    }
    if (next > m_historyCount)
    {
        m_snapshots.erase(m_snapshots.begin());
    }
    else
    {
        m_cursor = static_cast<std::int32_t>(next);
    }
    return true;
}

bool MovementSnapshotBuffer::IsReached(MovementVector position, MovementVector direction,
                                       const MovementSnapshot& target) const
{
    const MovementVector diff = target.position - position;
    if (diff.Dot(direction) < 0.0f)
    {
        return true;
    }
    return m_nearDistance * m_nearDistance >= diff.LengthSquared();
}

void MovementSnapshotBuffer::HermiteSample(const MovementSnapshot& a, const MovementSnapshot& b, float k,
                                           float t, MovementVector& position, MovementVector& velocity)
{
    const MovementVector p0 = a.position;
    const MovementVector p1 = a.position + a.velocity * k;
    const MovementVector p2 = b.position - b.velocity * k;
    const MovementVector p3 = b.position;
    const float u = 1.0f - t;
    position = p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
    velocity = (p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t);
}

float MovementSnapshotBuffer::IntegrateAccelerated(float startSpeed, float acceleration, float damping,
                                                   float maxSpeed, float h, float step)
{
    float v = startSpeed;
    float remaining = h;
    float distance = 0.0f;
    for (int i = 0; i < kMaxIntegrationSteps && remaining > 0.0f; ++i)
    {
        const float dt = std::min(remaining, step);
        v = v + (acceleration - v * damping) * dt;
        v = std::max(v, 0.0f);
        v = std::min(v, maxSpeed);
        distance += v * dt;
        remaining -= dt;
    }
    return distance + remaining * v;
}

MovementSnapshot MovementSnapshotBuffer::Extrapolate(const MovementSnapshot& from,
                                                     const MovementSnapshot* reference,
                                                     std::int64_t time) const
{
    const float speed = from.velocity.Length();
    const float h = static_cast<float>(SecondsBetween(time, from.time));
    if (h == 0.0f)
    {
        return {from.position, from.velocity, time};
    }
    if (speed > 0.001f && m_acceleration != 0.0f && reference != nullptr)
    {
        const float referenceSpeed = reference->velocity.Length();
        if (std::abs(speed - referenceSpeed) >= m_acceleration * h * 0.5f)
        {
            const MovementVector direction = from.velocity / speed;
            const bool faster = speed > referenceSpeed;
            const float a = faster ? m_acceleration : -m_acceleration;
            const float d = faster ? m_damping : -m_damping;
            const float distance = IntegrateAccelerated(speed, a, d, m_maxSpeed, h, m_integrationStep);
            const MovementVector position = from.position + direction * distance;
            return {position, (position - from.position) / h, time};
        }
    }
    return {from.position + from.velocity * h, from.velocity, time};
}

MovementSnapshot MovementSnapshotBuffer::Sample(std::int64_t time) const
{
    const MovementSnapshot* previous = At(-1);
    const MovementSnapshot* current = At(0);
    if (current == nullptr)
    {
        return {{}, {}, time};
    }
    for (std::int32_t i = 0; time >= current->time;)
    {
        ++i;
        const MovementSnapshot* next = At(i);
        if (next == nullptr)
        {
            return Extrapolate(*current, previous, time);
        }
        previous = current;
        current = next;
    }
    if (previous == nullptr)
    {
        return Extrapolate(*current, nullptr, time);
    }
    const double span = SecondsBetween(current->time, previous->time);
    const float k = static_cast<float>(span) / 3.0f;
    float t = 1.0f;
    if (previous->time < current->time)
    {
        t = std::max(static_cast<float>(SecondsBetween(time, previous->time) / span), 0.0f);
    }
    MovementSnapshot sample{{}, {}, time};
    HermiteSample(*previous, *current, k, t, sample.position, sample.velocity);
    return sample;
}

MovementStep MovementSnapshotBuffer::Step(MovementVector position, MovementVector velocity,
                                          float deltaSeconds)
{
    const std::int64_t now = m_clock.MonotonicNanoseconds();
    if (const MovementSnapshot* target = At(0))
    {
        const std::int64_t staleAt = net::util::SaturatingAdd(
            target->time,
            net::util::SaturatingMultiply(m_staleTimeMs, net::util::kNanosecondsPerMillisecond));
        if (IsReached(position, velocity, *target) || now >= staleAt)
        {
            Advance();
        }
    }
    const MovementSnapshot sample = Sample(now);
    const float currentSpeed = velocity.Length();
    const MovementVector diff = sample.position - position;
    const float dist = diff.Length();
    float speed = (dist * m_acceleration - currentSpeed * m_damping) * deltaSeconds + currentSpeed;
    speed = std::max(std::min(speed, m_maxSpeed), 0.0f);
    const MovementVector direction = dist > 0.0001f ? diff / dist : MovementVector{0.0f, 1.0f, 0.0f};
    if (sample.velocity == MovementVector{} && IsReached(position, velocity, sample))
    {
        return {sample.position, {}, kMovementRest};
    }
    if (dist > m_reachableDistance)
    {
        return {sample.position, sample.velocity, kMovementTeleport};
    }
    if (speed * deltaSeconds > dist)
    {
        speed = dist / deltaSeconds;
    }
    const MovementVector stepVelocity = direction * speed;
    return {position + stepVelocity * deltaSeconds, stepVelocity, kMovementMoving};
}

} // namespace nolva::client::ingame::sync
