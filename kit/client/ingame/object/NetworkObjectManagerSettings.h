// The network object manager's tunables, each with its default and unit in one place.
#pragma once

#include <cstddef>

namespace nolva::client::ingame::object
{

struct NetworkObjectManagerSettings
{
    // Objects the manager keeps registered (owned and copies together). The room server decides how many
    // replicas it announces, so a create notification past this many is dropped before any spawner runs
    // (WARN); the owned objects' own creates are not limited.
    std::size_t m_maxNetworkObjects = 10000;
};

} // namespace nolva::client::ingame::object
