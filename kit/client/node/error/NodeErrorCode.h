// The error codes 4000 and 4001 of the node service: no node to connect to (made by the client), and a
// node record that the master server already lists.
#pragma once

#include <cstdint>

namespace nolva::client::node::error
{

enum NodeErrorCode : std::int32_t
{
    NoNodesAvailable = 4000,
    NodeAlreadyExists = 4001,
};

} // namespace nolva::client::node::error
