/*
 * Ties the node class to its wire name, adding no property beyond its base's description.
 */
#include "client/node/model/Node.h"

namespace nolva::client::node::model
{

void Node::Describe(net::object::ClassDescription<Node>& description)
{
    description.DisplayName("Node").Base<core::node::NodeInfo>().WireName(
        "kestrune.nolva.server.node.model.Node");
}

} // namespace nolva::client::node::model
