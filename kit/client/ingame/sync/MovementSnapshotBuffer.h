// Smooths the movement of a character another member owns: timed snapshots of position and velocity go
// in; each frame a step finds the point on a cubic curve through them (or extrapolated past the newest)
// and moves toward it with limited acceleration and speed, reporting rest, movement or teleport.
#pragma once

#include "client/ingame/sync/MovementSnapshot.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <vector>

namespace nolva::client::ingame::sync
{

// A plain value of the game thread. Time comes from the clock seam (tests: a ManualClock). Differences of
// time stamps are taken without overflow, so stamps anywhere in the int64 range give finite results.
// After construction no call allocates while m_maxSnapshots keeps its value.
class MovementSnapshotBuffer
{
public:
    // Reset with a snapshot at the position, zero velocity, time 0. An empty clock reads the real one.
    explicit MovementSnapshotBuffer(MovementVector position, net::util::Clock clock = {});

    // m_historyCount copies of the snapshot; the cursor on the last one.
    void Reset(const MovementSnapshot& snapshot);
    // Appends; beyond m_maxSnapshots the oldest go and the cursor follows its snapshot.
    void Push(const MovementSnapshot& snapshot);
    // The snapshot at m_cursor + offset, null outside the list. Valid until the next change.
    const MovementSnapshot* At(std::int32_t offset) const;
    // Moves the cursor on (or drops the oldest once m_historyCount are behind it); false at the newest.
    bool Advance();
    // Where the character should be at `time`; the result's time is `time`.
    MovementSnapshot Sample(std::int64_t time) const;
    // One frame from the character's position and velocity; advances at most once.
    MovementStep Step(MovementVector position, MovementVector velocity, float deltaSeconds);

    // Behind the direction of travel, or within m_nearDistance.
    bool IsReached(MovementVector position, MovementVector direction, const MovementSnapshot& target) const;
    // The cubic between a and b at parameter t; the velocity is the derivative in t (velocity × span).
    static void HermiteSample(const MovementSnapshot& a, const MovementSnapshot& b, float k, float t,
                              MovementVector& position, MovementVector& velocity);
    // From `from` to `time`, accelerated toward the reference's speed when the two differ enough.
    MovementSnapshot Extrapolate(const MovementSnapshot& from, const MovementSnapshot* reference,
                                 std::int64_t time) const;
    // Distance over h seconds in at most 100 sub-steps of `step`, the rest at the last speed.
    static float IntegrateAccelerated(float startSpeed, float acceleration, float damping, float maxSpeed,
                                      float h, float step);

    std::size_t Size() const { return m_snapshots.size(); }
    // The list, oldest first; valid until the next change.
    const std::vector<MovementSnapshot>& Snapshots() const { return m_snapshots; }

    std::int32_t m_cursor = 0;
    std::int32_t m_maxSnapshots = 5;
    std::int32_t m_historyCount = 2;
    float m_nearDistance = 0.02f;
    float m_maxSpeed = 6.0f;
    float m_acceleration = 20.0f;
    float m_damping = 0.0f;
    // Seconds.
    float m_integrationStep = 1.0f / 60.0f;
    // Milliseconds after its stamp at which the current target is given up.
    std::int32_t m_staleTimeMs = 300;
    float m_reachableDistance = 1.8f;

private:
    std::vector<MovementSnapshot> m_snapshots;
    net::util::Clock m_clock;
};

} // namespace nolva::client::ingame::sync
