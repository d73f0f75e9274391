// The error codes 4000 and 4001 of the node service: no node to connect to (made by the client), and a
// node record that the master server already lists.
#pragma once

#include "client/core/error/ErrorTable.h"

#include <cstdint>

// Name, code, sentence: the enum below, the formatter's rows and the names "NodeErrorCode::name".
#define NOLVA_NODE_ERROR_CODES(X)                                                                            \
    X(NoNodesAvailable, 4000, "No nodes available")                                                          \
    X(NodeAlreadyExists, 4001, "Node already exists")

namespace nolva::client::node::error
{

enum NodeErrorCode : std::int32_t
{
    NOLVA_NODE_ERROR_CODES(NOLVA_ERROR_ENUMERATOR)
};

} // namespace nolva::client::node::error
