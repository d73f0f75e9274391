/*
 * Describes the match node to the object system, adding one field, the record key, to the general
 * directory node.
 */
#include "client/match/node/model/MatchServerNode.h"

namespace nolva::client::match::node::model
{

void MatchServerNode::Describe(net::object::ClassDescription<MatchServerNode>& description)
{
    description.DisplayName("MatchServerNode")
        .Base<client::node::model::Node>()
        .WireName("kestrune.nolva.server.match.node.model.MatchServerNode")
        .Property("m_primaryKey", &MatchServerNode::m_primaryKey);
}

} // namespace nolva::client::match::node::model
