// The room client's tunables, each with its default and unit in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nolva::client::room
{

struct RoomClientSettings
{
    // Milliseconds given to an unreliable relay sent without a time-out of its own, so that a relay or an
    // answer the transport drops ends in a time-out failure (9) instead of waiting forever.
    std::int64_t m_relayTimeoutMs = 10000;
    // Members the client keeps in its member map: the room server decides what it sends, so a join answer
    // or notification beyond this many members is not stored (WARN).
    std::size_t m_maxMembers = 1024;
};

} // namespace nolva::client::room
