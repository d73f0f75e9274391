// The movement snapshot buffer against a double-precision reference of its formulas: the cubic, sampling
// between and past snapshots, steps that move, rest and teleport, accelerated extrapolation, the cursor
// rules (cap, advance, stale target) and finite results for degenerate times.
#include "client/ingame/sync/MovementSnapshotBuffer.h"

#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nolva::client::ingame::sync
{
namespace
{

// Wide enough for the rounding of the buffer's float arithmetic against the double reference at
// the small coordinates used here.
constexpr double kTolerance = 1e-5;
constexpr std::int64_t kSecond = 1'000'000'000;

// The reference in double precision, one axis.
struct Reference
{
    // Turns end positions and velocities into cubic control points, each inner one a third of the
    // span along its velocity. The velocity result is the derivative by t, which runs from 0 to 1,
    // so it is the real velocity times the span: over 4 s it comes out four times as large.
    static void Hermite(double a, double va, double b, double vb, double span, double t, double& position,
                        double& velocity)
    {
        const double k = span / 3.0;
        const double p0 = a, p1 = a + k * va, p2 = b - k * vb, p3 = b;
        const double u = 1.0 - t;
        position = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        velocity = 3 * u * u * (p1 - p0) + 6 * u * t * (p2 - p1) + 3 * t * t * (p3 - p2);
    }
    // Updates the speed before adding distance, so each step counts at its new speed. With v 4, a
    // 20 and step 1/60, the speeds are 4.33, 4.67, 5, 5.33, 5.67 and 6, and 0.1 s covers 31/60 =
    // 0.5167.
    static double Integrate(double v, double a, double d, double vmax, double h, double step)
    {
        double remaining = h, distance = 0;
        for (int i = 0; i < 100 && remaining > 0; ++i)
        {
            const double dt = std::min(remaining, step);
            // The clamp keeps braking from turning into backward motion and holds acceleration at
            // vmax.
            v = std::min(std::max(v + (a - v * d) * dt, 0.0), vmax);
            distance += v * dt;
            remaining -= dt;
        }
        // Time left after 100 steps is covered at the last speed. With h <= 0 the loop never runs,
        // so the result is h times the start speed, negative for negative h.
        return distance + remaining * v;
    }
};

// Places a snapshot on the x axis with y and z at 0. It is separate from the buffer's own At,
// which looks up a stored snapshot relative to the cursor.
MovementSnapshot At(float x, std::int64_t time, float vx = 0.0f) { return {{x, 0, 0}, {vx, 0, 0}, time}; }

bool Finite(const MovementVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(MovementSnapshotBufferTest, HermiteMatchesTheReference)
{
    MovementVector position, velocity;
    // With both velocities 0 the control points are 0, 0, 1, 1, so t = 0.5 gives position 0.375 +
    // 0.125 = 0.5 and velocity 6 · 0.25 · 1 = 1.5. The third parameter is a third of the span, not
    // the span.
    MovementSnapshotBuffer::HermiteSample(At(0, 0), At(1, kSecond), 1.0f / 3.0f, 0.5f, position, velocity);
    EXPECT_NEAR(position.x, 0.5, kTolerance);
    EXPECT_NEAR(velocity.x, 1.5, kTolerance);

    for (int i = 0; i <= 10; ++i)
    {
        const double t = i / 10.0;
        SCOPED_TRACE(t);
        double refPosition = 0, refVelocity = 0;
        Reference::Hermite(-1.0, 2.0, 3.0, -0.5, 0.8, t, refPosition, refVelocity);
        // Both stamps are 0, so the span of 0.8 can reach the function only through its third
        // parameter.
        MovementSnapshotBuffer::HermiteSample(At(-1, 0, 2.0f), At(3, 0, -0.5f), 0.8f / 3.0f,
                                              static_cast<float>(t), position, velocity);
        EXPECT_NEAR(position.x, refPosition, kTolerance);
        EXPECT_NEAR(velocity.x, refVelocity, kTolerance);
    }
}

TEST(MovementSnapshotBufferTest, SampleInterpolatesAndExtrapolates)
{
    MovementSnapshotBuffer buffer({0, 0, 0});
    buffer.Push(At(1, kSecond));
    buffer.Push(At(2, 2 * kSecond));
    struct Case
    {
        std::int64_t time;
        double position;
        double velocity;
    };
    // The first time falls between the start position at time 0 and the first push, the second
    // between the two pushes. The third lies past the newest snapshot, whose velocity is 0, so the
    // position stays at 2.
    const Case cases[] = {{kSecond / 2, 0.5, 1.5}, {3 * kSecond / 2, 1.5, 1.5}, {5 * kSecond / 2, 2.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        const MovementSnapshot sample = buffer.Sample(c.time);
        EXPECT_EQ(sample.time, c.time);
        EXPECT_NEAR(sample.position.x, c.position, kTolerance);
        EXPECT_NEAR(sample.velocity.x, c.velocity, kTolerance);
        EXPECT_EQ(sample.position.y, 0.0f);
    }
    // At a snapshot's own time the search moves past it.
    EXPECT_NEAR(buffer.Sample(kSecond).position.x, 1.0, kTolerance);
}

TEST(MovementSnapshotBufferTest, SampleBetweenMovingSnapshotsMatchesTheReferenceOnEveryAxis)
{
    struct Case
    {
        const char* name;
        MovementSnapshot a, b;
    };
    const Case cases[] = {
        {"turning", {{-3, 1, 0.5f}, {2, -1, 0.25f}, kSecond}, {{4, -2, 1.5f}, {-1, 3, 0}, 2 * kSecond}},
        {"short span",
         {{7, -7, 2}, {-5, 4, 9}, 10 * kSecond},
         {{7.5f, -6, 2.25f}, {6, -4, -9}, 10 * kSecond + 50'000'000}},
        {"long span, slow",
         {{0.25f, 9, -9}, {0.1f, 0, -0.2f}, 0},
         {{-0.5f, 8, -8}, {0, 0.3f, 0}, 4 * kSecond}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MovementSnapshotBuffer buffer({0, 0, 0});
        buffer.m_historyCount = 1;
        buffer.Reset(c.a);
        buffer.Push(c.b);
        const double span = static_cast<double>(c.b.time - c.a.time) / 1e9;
        // Stops at 7/8 because at the second stamp the search would move past this pair. The spans
        // divide evenly by 8, so every sample time is exact in nanoseconds and the reference sees
        // the same t as the buffer.
        for (int i = 0; i < 8; ++i)
        {
            const std::int64_t time = c.a.time + (c.b.time - c.a.time) * i / 8;
            SCOPED_TRACE(i);
            const MovementSnapshot sample = buffer.Sample(time);
            const double t = static_cast<double>(time - c.a.time) / 1e9 / span;
            // Pointers to members let one check run over x, y and z, so an axis mixed up with
            // another would show.
            const float MovementVector::*axes[] = {&MovementVector::x, &MovementVector::y,
                                                   &MovementVector::z};
            for (const auto axis : axes)
            {
                double position = 0, velocity = 0;
                Reference::Hermite(c.a.position.*axis, c.a.velocity.*axis, c.b.position.*axis,
                                   c.b.velocity.*axis, span, t, position, velocity);
                EXPECT_NEAR(sample.position.*axis, position, kTolerance);
                EXPECT_NEAR(sample.velocity.*axis, velocity, kTolerance);
            }
        }
    }
}

TEST(MovementSnapshotBufferTest, ExtrapolationIsLinearUnlessTheSpeedChanges)
{
    MovementSnapshotBuffer buffer({0, 0, 0});
    // Newest two at speeds 1 and 4: a change of 3 is at least half of what 20 u/s² makes in 0.1 s.
    buffer.Push(At(0, kSecond, 1.0f));
    // Sampling 0.1 s past this one takes the accelerated path: 1 + 0.5167 = 1.5167, where a linear
    // guess at speed 4 would give 1.4.
    buffer.Push(At(1, 2 * kSecond, 4.0f));
    const MovementSnapshot accelerated = buffer.Sample(2 * kSecond + kSecond / 10);
    const double distance = Reference::Integrate(4, 20, 0, 6, 0.1, 1.0 / 60.0);
    EXPECT_NEAR(accelerated.position.x, 1.0 + distance, kTolerance);
    // The reported velocity is the average over the extrapolated time, 0.5167 / 0.1 = 5.167, not
    // the final speed of 6. Dividing by 0.1 also magnifies the position error tenfold, hence the
    // wider tolerance.
    EXPECT_NEAR(accelerated.velocity.x, distance / 0.1, 1e-4);

    // Without acceleration it is always linear.
    buffer.m_acceleration = 0.0f;
    const MovementSnapshot linear = buffer.Sample(2 * kSecond + kSecond / 10);
    EXPECT_NEAR(linear.position.x, 1.4, kTolerance);
    EXPECT_NEAR(linear.velocity.x, 4.0, kTolerance);

    // Equal speeds: linear.
    MovementSnapshotBuffer steady({0, 0, 0});
    steady.Push(At(0, kSecond, 2.0f));
    steady.Push(At(2, 2 * kSecond, 2.0f));
    EXPECT_NEAR(steady.Sample(3 * kSecond).position.x, 4.0, kTolerance);
}

TEST(MovementSnapshotBufferTest, IntegrateAcceleratedMatchesTheReference)
{
    struct Case
    {
        float speed, a, d, vmax, h;
        double expected;
    };
    // In the first case the speed rises to 4 + 20 · 0.005 = 4.1 before it is used, giving 4.1 ·
    // 0.005 = 0.0205. In the second, 100 steps cover 565/60 = 9.41667 and the remaining third of a
    // second at speed 6 adds 2.
    const Case cases[] = {
        {4, 20, 0, 6, 0.005f, 0.0205}, // one sub-step shorter than the step
        {1, 20, 0, 6, 2.0f, 11.41667}, // 100 sub-steps, the last third of a second at the last speed
        {5, -20, 0, 6, 1.0f, Reference::Integrate(5, -20, 0, 6, 1.0, 1.0 / 60.0)}, // braking stops at 0
        {3, 20, 2, 6, 0.5f, Reference::Integrate(3, 20, 2, 6, 0.5, 1.0 / 60.0)},
        {3, 20, 0, 6, -1.0f, -3.0}, // h <= 0: h · startSpeed
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.h);
        EXPECT_NEAR(
            MovementSnapshotBuffer::IntegrateAccelerated(c.speed, c.a, c.d, c.vmax, c.h, 1.0f / 60.0f),
            c.expected, 1e-4);
    }
}

TEST(MovementSnapshotBufferTest, StepMovesRestsAndTeleports)
{
    struct Case
    {
        const char* name;
        float target;
        std::int64_t now;
        MovementVector position;
        double velocity;
        std::int32_t state;
    };
    // Kept as specified: a teleport hands on the sample's velocity, which is the velocity times the span.
    const Case cases[] = {
        {"from rest toward (1,0,0)@1s", 1.0f, kSecond / 2, {0.1f, 0, 0}, 1.0, kMovementMoving},
        {"too far from (3,0,0)@1s", 3.0f, 9 * kSecond / 10, {2.916f, 0, 0}, 1.62, kMovementTeleport},
    };
    // The moving case goes 0.1 s at velocity 1, to 0.1, although the sample is already at 0.5. The
    // teleport lands on the sample itself: at t = 0.9 toward 3, position is 3 · 0.972 = 2.916 and
    // velocity 3 · 0.54 = 1.62.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        net::util::ManualClock clock;
        // The buffer's clock reads this variable by reference, so it has to be declared before the
        // buffer and outlive it; assigning to it moves time.
        std::int64_t now = c.now;
        MovementSnapshotBuffer buffer({0, 0, 0}, net::util::Clock{[&] { return now; }, {}});
        buffer.Push(At(c.target, kSecond));
        const MovementStep step = buffer.Step({0, 0, 0}, {0, 0, 0}, 0.1f);
        EXPECT_EQ(step.state, c.state);
        EXPECT_NEAR(step.position.x, c.position.x, kTolerance);
        EXPECT_NEAR(step.position.y, 0.0, kTolerance);
        EXPECT_NEAR(step.velocity.x, c.velocity, kTolerance);
    }

    // Just made: a step from the start position rests there.
    std::int64_t now = 0;
    MovementSnapshotBuffer buffer({1, 2, 3}, net::util::Clock{[&] { return now; }, {}});
    const MovementStep rest = buffer.Step({1, 2, 3}, {0, 0, 0}, 0.016f);
    EXPECT_EQ(rest.state, kMovementRest);
    EXPECT_EQ(rest.position, (MovementVector{1, 2, 3}));
    EXPECT_EQ(rest.velocity, MovementVector{});
}

TEST(MovementSnapshotBufferTest, StepNeverOvershootsAndKeepsStillWithinTheDeadZone)
{
    std::int64_t now = 0;
    MovementSnapshotBuffer buffer({0, 0, 0}, net::util::Clock{[&] { return now; }, {}});
    buffer.Push(At(1, kSecond));
    now = kSecond / 2;
    // A huge dt lands exactly on the sample, with velocity diff / dt.
    const MovementStep step = buffer.Step({0.4f, 0, 0}, {0, 0, 0}, 100.0f);
    EXPECT_EQ(step.state, kMovementMoving);
    EXPECT_NEAR(step.position.x, 0.5, kTolerance);
    EXPECT_NEAR(step.velocity.x, 0.1 / 100.0, kTolerance);

    // A sample within 0.0001 of the position goes along (0,1,0) at speed 0: the position stays.
    MovementSnapshotBuffer still({0, 0, 0}, net::util::Clock{[&] { return now; }, {}});
    still.Push(At(0.00005f, kSecond, 0.0f));
    still.Push(At(0.00005f, 2 * kSecond, 1.0f));
    now = 2 * kSecond;
    // The last two speeds differ, 0 and 1, which could otherwise choose accelerated extrapolation;
    // zero acceleration keeps the sample linear.
    still.m_acceleration = 0.0f;
    const MovementStep slow = still.Step({0.00005f, 0, 0}, {0, 0, 0}, 0.1f);
    // The step still counts as moving, not as rest, although neither position nor velocity
    // changes.
    EXPECT_EQ(slow.state, kMovementMoving);
    EXPECT_NEAR(slow.position.x, 0.00005, 1e-7);
    EXPECT_EQ(slow.velocity, MovementVector{});
}

TEST(MovementSnapshotBufferTest, CursorRules)
{
    MovementSnapshotBuffer buffer({0, 0, 0});
    // A new buffer already holds two snapshots made from the start position, with the cursor on
    // the second. Three pushes therefore fill it to five.
    ASSERT_EQ(buffer.Size(), 2u);
    EXPECT_EQ(buffer.m_cursor, 1);
    for (int i = 1; i <= 3; ++i)
    {
        buffer.Push(At(static_cast<float>(i), i * kSecond));
    }
    EXPECT_EQ(buffer.Size(), 5u);
    EXPECT_EQ(buffer.m_cursor, 1);
    // A sixth snapshot drops the oldest; the cursor follows its snapshot.
    buffer.Push(At(4, 4 * kSecond));
    EXPECT_EQ(buffer.Size(), 5u);
    EXPECT_EQ(buffer.m_cursor, 0);
    // Index 0 means the snapshot under the cursor and -1 the one before it, which no longer exists
    // once the cursor is at the front.
    EXPECT_EQ(buffer.At(0)->time, 0);
    EXPECT_EQ(buffer.At(-1), nullptr);
    // The cursor cannot follow its snapshot any further: the one it stood on is dropped, so it now
    // rests on the next oldest, at 1 s.
    buffer.Push(At(5, 5 * kSecond));
    EXPECT_EQ(buffer.m_cursor, 0) << "not below 0";
    EXPECT_EQ(buffer.At(0)->time, kSecond);

    // Advance moves up to the history count, then drops the oldest instead, never past the newest.
    EXPECT_TRUE(buffer.Advance());
    EXPECT_EQ(buffer.m_cursor, 1);
    EXPECT_TRUE(buffer.Advance());
    EXPECT_EQ(buffer.m_cursor, 2);
    // From here the index stays at 2 while the oldest snapshot goes. Stamps 1 to 5 s become 2 to 5
    // s, so index 2 now means 4 s; the next call leaves 3 to 5 s and index 2 means 5 s.
    EXPECT_TRUE(buffer.Advance());
    EXPECT_EQ(buffer.m_cursor, 2);
    EXPECT_EQ(buffer.Size(), 4u);
    EXPECT_EQ(buffer.At(0)->time, 4 * kSecond);
    EXPECT_TRUE(buffer.Advance());
    EXPECT_EQ(buffer.At(0)->time, 5 * kSecond);
    // On the newest snapshot there is nothing to advance to, so the call reports false and leaves
    // the buffer as it was.
    EXPECT_FALSE(buffer.Advance());
    EXPECT_EQ(buffer.At(0)->time, 5 * kSecond);
    EXPECT_EQ(buffer.At(1), nullptr);
}

TEST(MovementSnapshotBufferTest, UnreachedTargetIsGivenUpAfterThreeHundredMilliseconds)
{
    std::int64_t now = 0;
    MovementSnapshotBuffer buffer({0, 0, 0}, net::util::Clock{[&] { return now; }, {}});
    // After this reset and the push, the cursor is on the snapshot at 10 s, with 11 s next. The
    // wait is counted from that stamp, not from the first step.
    buffer.Reset(At(0, 10 * kSecond));
    buffer.Push(At(1, 11 * kSecond));
    // The character stands away from its target and moves toward it: not reached.
    const MovementVector away{-1, 0, 0};
    const MovementVector toward{1, 0, 0};
    now = 10 * kSecond + 299'999'999;
    buffer.Step(away, toward, 0.01f);
    EXPECT_EQ(buffer.m_cursor, 1);
    // One nanosecond later than the step before: the limit is inclusive, so exactly 300 ms is
    // already enough to move on.
    now = 10 * kSecond + 300'000'000;
    buffer.Step(away, toward, 0.01f);
    EXPECT_EQ(buffer.m_cursor, 2);
}

TEST(MovementSnapshotBufferTest, NoNaNFromFiniteInput)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case
    {
        const char* name;
        std::int64_t first, second, now;
        float dt;
    };
    // The cases aim at divisions and subtractions that can go wrong: equal stamps make a span of
    // 0, dt 0 would divide by zero in diff / dt, and kMax - kMin does not fit in a signed 64-bit
    // integer.
    const Case cases[] = {
        {"equal stamps", kSecond, kSecond, kSecond / 2, 0.016f},
        {"equal stamps at now", kSecond, kSecond, kSecond, 0.016f},
        {"dt 0", kSecond, 2 * kSecond, kSecond / 2, 0.0f},
        {"huge dt", kSecond, 2 * kSecond, kSecond / 2, 1e30f},
        {"stamps near the top", kMax - 2, kMax, kMax, 0.016f},
        {"stamps across the range", kMin, kMax, 0, 0.016f},
        {"now far past", kMin, kMin + 1, kMax, 0.016f},
        {"now far before", kMax - 1, kMax, kMin, 0.016f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::int64_t now = c.now;
        MovementSnapshotBuffer buffer({0, 0, 0}, net::util::Clock{[&] { return now; }, {}});
        buffer.Push(At(1, c.first, 1.0f));
        buffer.Push(At(2, c.second, 3.0f));
        // A step can move the cursor, so repeating it at the same time also tries the later cursor
        // positions, up to the newest snapshot.
        for (int i = 0; i < 4; ++i)
        {
            const MovementSnapshot sample = buffer.Sample(now);
            EXPECT_TRUE(Finite(sample.position) && Finite(sample.velocity));
            const MovementStep step = buffer.Step({0.5f, 0, 0}, {1, 0, 0}, c.dt);
            EXPECT_TRUE(Finite(step.position) && Finite(step.velocity));
        }
    }
}

} // namespace
} // namespace nolva::client::ingame::sync
