#include "client/ingame/sync/MovementSnapshotBuffer.h"

#include "net/util/Saturating.h"

#include <algorithm>
#include <cmath>

namespace nolva::client::ingame::sync
{

namespace
{

constexpr int kMaxIntegrationSteps = 100;

constexpr double kSecondsPerNanosecond = 1e-9;

// Nanoseconds from `earlier` to `later` as a Real: exact while the difference fits, else taken in double,
// so no stamp pair overflows. Callers scale or divide once: a division is the costly part of a sample.
template <class Real>
Real NanosecondsBetween(std::int64_t later, std::int64_t earlier)
{
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(later, earlier, &difference))
    {
        return static_cast<Real>(difference);
    }
    return static_cast<Real>(static_cast<double>(later) - static_cast<double>(earlier));
}

// A vector as x, y, z and a zero lane in one SSE register (the GCC and Clang vector extension). A sample
// and a step are a few dozen vector operations; in three scalar lanes they were three times as many
// instructions, and those, more than any one division, made a step slow.
using Lanes = float __attribute__((vector_size(16)));

Lanes Load(MovementVector v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
MovementVector Store(Lanes l) { return {l[0], l[1], l[2]}; }
float Dot(Lanes a, Lanes b)
{
    const Lanes product = a * b;
    return product[0] + product[1] + product[2];
}

bool Reached(Lanes position, Lanes direction, Lanes target, float nearDistance)
{
    const Lanes diff = target - position;
    return Dot(diff, direction) < 0.0f || nearDistance * nearDistance >= Dot(diff, diff);
}

// HermiteSample's cubic in powers of t around a.position: the coefficients do not depend on t, so they
// are ready when the division that makes t ends, and two short products remain after it. Equal to the
// control-point form up to rounding.
void Cubic(const MovementSnapshot& a, const MovementSnapshot& b, float k, float t, Lanes& position,
           Lanes& velocity)
{
    const float span = 3.0f * k;
    const Lanes p0 = Load(a.position);
    const Lanes va = Load(a.velocity);
    const Lanes vb = Load(b.velocity);
    const Lanes distance = Load(b.position) - p0;
    const Lanes c1 = va * span;
    const Lanes c2 = distance * 3.0f - (va * 2.0f + vb) * span;
    const Lanes c3 = (va + vb) * span - distance * 2.0f;
    position = p0 + c1 * t + (c2 + c3 * t) * (t * t);
    velocity = c1 + (c2 * 2.0f + c3 * (3.0f * t)) * t;
}

// Sample on lanes, shared by Sample and Step so that a step makes no call for it.
void SampleLanes(const MovementSnapshotBuffer& buffer, std::int64_t time, Lanes& position, Lanes& velocity)
{
    // At(-1) and At(0), then At(i) onward, as pointers into the list.
    const std::vector<MovementSnapshot>& snapshots = buffer.Snapshots();
    const std::int64_t cursor = buffer.m_cursor;
    const std::int64_t size = static_cast<std::int64_t>(snapshots.size());
    if (cursor < 0 || cursor >= size)
    {
        position = Lanes{};
        velocity = Lanes{};
        return;
    }
    const MovementSnapshot* const newest = snapshots.data() + size - 1;
    const MovementSnapshot* current = snapshots.data() + cursor;
    const MovementSnapshot* previous = cursor > 0 ? current - 1 : nullptr;
    while (time >= current->time)
    {
        if (current == newest)
        {
            const MovementSnapshot sample = buffer.Extrapolate(*current, previous, time);
            position = Load(sample.position);
            velocity = Load(sample.velocity);
            return;
        }
        previous = current;
        ++current;
    }
    if (previous == nullptr)
    {
        const MovementSnapshot sample = buffer.Extrapolate(*current, nullptr, time);
        position = Load(sample.position);
        velocity = Load(sample.velocity);
        return;
    }
    // One division, in float: t is the ratio of two differences in nanoseconds, k a scaled one.
    const float span = NanosecondsBetween<float>(current->time, previous->time);
    const float k = span * static_cast<float>(kSecondsPerNanosecond / 3.0);
    float t = 1.0f;
    if (previous->time < current->time)
    {
        t = std::max(NanosecondsBetween<float>(time, previous->time) / span, 0.0f);
    }
    Cubic(*previous, *current, k, t, position, velocity);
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
    return Reached(Load(position), Load(direction), Load(target.position), m_nearDistance);
}

void MovementSnapshotBuffer::HermiteSample(const MovementSnapshot& a, const MovementSnapshot& b, float k,
                                           float t, MovementVector& position, MovementVector& velocity)
{
    Lanes p;
    Lanes v;
    Cubic(a, b, k, t, p, v);
    position = Store(p);
    velocity = Store(v);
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
    const float h = static_cast<float>(NanosecondsBetween<double>(time, from.time) * kSecondsPerNanosecond);
    if (h == 0.0f)
    {
        return {from.position, from.velocity, time};
    }
    // The square roots only where the speeds decide.
    if (reference != nullptr && m_acceleration != 0.0f)
    {
        const float speed = from.velocity.Length();
        const float referenceSpeed = reference->velocity.Length();
        if (speed > 0.001f && std::abs(speed - referenceSpeed) >= m_acceleration * h * 0.5f)
        {
            const MovementVector direction = from.velocity * (1.0f / speed);
            const bool faster = speed > referenceSpeed;
            const float a = faster ? m_acceleration : -m_acceleration;
            const float d = faster ? m_damping : -m_damping;
            const float distance = IntegrateAccelerated(speed, a, d, m_maxSpeed, h, m_integrationStep);
            const MovementVector position = from.position + direction * distance;
            return {position, (position - from.position) * (1.0f / h), time};
        }
    }
    return {from.position + from.velocity * h, from.velocity, time};
}

MovementSnapshot MovementSnapshotBuffer::Sample(std::int64_t time) const
{
    Lanes position;
    Lanes velocity;
    SampleLanes(*this, time, position, velocity);
    return {Store(position), Store(velocity), time};
}

MovementStep MovementSnapshotBuffer::Step(MovementVector position, MovementVector velocity,
                                          float deltaSeconds)
{
    const std::int64_t now = m_clock.MonotonicNanoseconds();
    const Lanes p = Load(position);
    const Lanes w = Load(velocity);
    if (const MovementSnapshot* target = At(0))
    {
        const std::int64_t staleAt = net::util::SaturatingAdd(
            target->time,
            net::util::SaturatingMultiply(m_staleTimeMs, net::util::kNanosecondsPerMillisecond));
        if (Reached(p, w, Load(target->position), m_nearDistance) || now >= staleAt)
        {
            Advance();
        }
    }
    Lanes sample;
    Lanes sampleVelocity;
    SampleLanes(*this, now, sample, sampleVelocity);
    if (Reached(p, w, sample, m_nearDistance) && sampleVelocity[0] == 0.0f && sampleVelocity[1] == 0.0f &&
        sampleVelocity[2] == 0.0f)
    {
        return {Store(sample), {}, kMovementRest};
    }
    const Lanes diff = sample - p;
    const float dist = std::sqrt(Dot(diff, diff));
    if (dist > m_reachableDistance)
    {
        return {Store(sample), Store(sampleVelocity), kMovementTeleport};
    }
    const float currentSpeed = std::sqrt(Dot(w, w));
    float speed = (dist * m_acceleration - currentSpeed * m_damping) * deltaSeconds + currentSpeed;
    speed = std::max(std::min(speed, m_maxSpeed), 0.0f);
    Lanes stepVelocity{0.0f, speed, 0.0f, 0.0f};
    if (dist > 0.0001f)
    {
        // The direction's division folded into one scale; no overshoot lands on the sample.
        stepVelocity = diff * (speed * deltaSeconds > dist ? 1.0f / deltaSeconds : speed / dist);
    }
    else if (speed * deltaSeconds > dist)
    {
        stepVelocity[1] = dist / deltaSeconds;
    }
    return {Store(p + stepVelocity * deltaSeconds), Store(stepVelocity), kMovementMoving};
}

} // namespace nolva::client::ingame::sync
