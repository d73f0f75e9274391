// The bounds of the development server's room service: what one peer can make the server hold in rooms,
// members and their free property maps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nolva::devserver
{

struct RoomServiceConfig
{
    // Rooms held at once on the whole server (all room listeners); a create beyond fails with 5011.
    std::size_t m_maxRooms = 1000;
    // Members a room may hold at most, the largest capacity (members); a create or set above fails with 7,
    // and so does a create without a capacity when this is below the default capacity of 8.
    std::int32_t m_maxCapacity = 256;
    // Entries of one room's or one member's free property map ("properties"); a create, join or set that
    // would go beyond fails with 7.
    std::size_t m_maxPropertyEntries = 64;
};

} // namespace nolva::devserver
