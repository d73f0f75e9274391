// The values of the movement snapshot buffer: a position or velocity in the caller's units, a timed
// snapshot of both, and the result of one smoothing step.
#pragma once

#include <cmath>
#include <cstdint>

namespace nolva::client::ingame::sync
{

struct MovementVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend MovementVector operator+(MovementVector a, MovementVector b)
    {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend MovementVector operator-(MovementVector a, MovementVector b)
    {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend MovementVector operator*(MovementVector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend MovementVector operator*(float s, MovementVector a) { return a * s; }
    friend MovementVector operator/(MovementVector a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    friend bool operator==(MovementVector a, MovementVector b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }

    float Dot(MovementVector other) const { return x * other.x + y * other.y + z * other.z; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }
};

struct MovementSnapshot
{
    MovementVector position;
    MovementVector velocity;
    // Monotonic nanoseconds, the clock of the buffer's "now".
    std::int64_t time = 0;
};

enum MovementState : std::int32_t
{
    kMovementRest = 0,
    kMovementMoving = 1,
    kMovementTeleport = 2,
};

struct MovementStep
{
    MovementVector position;
    MovementVector velocity;
    std::int32_t state = kMovementRest;
};

} // namespace nolva::client::ingame::sync
