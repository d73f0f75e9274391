// The node of the plain node service: a node description under its own wire class. Only its subclasses
// are ever made, so its metaclass makes no instance.
#pragma once

#include "client/core/node/NodeInfo.h"

namespace nolva::client::node::model
{

class Node : public core::node::NodeInfo
{
    NOLVA_OBJECT(Node)

protected:
    // Not default-constructible from outside: a stream naming this class itself cannot make one.
    Node() = default;
};

} // namespace nolva::client::node::model
