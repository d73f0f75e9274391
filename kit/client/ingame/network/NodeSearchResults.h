// Turns the master server's search answers into what the in-game client hands its callers: the nodes of
// a node search, and the node rooms of a node-room search each paired with its node.
#pragma once

#include "client/core/message/SearchResponse.h"
#include "client/ingame/network/data/NodeRoomInfo.h"
#include "client/node/message/NodeRoomSearchResponse.h"

#include <memory>
#include <vector>

namespace nolva::client::ingame::network
{

// The answer's models that are CustomizableMatchServerNodes, in order; others and null entries are left
// out.
std::vector<std::shared_ptr<match::node::model::CustomizableMatchServerNode>>
CollectNodes(const core::message::SearchResponse& response);

// One entry per node room of the answer, in order, with the node whose uid equals the room's node uid (the
// last such node when two share a uid; null when none). The answer must name CustomizableMatchServerNode
// then CustomizableMatchServerNodeRoom as its type parameters, else one ERROR line (a missing parameter
// written "null") and nothing. Entries of other classes are skipped in either list: the type parameters
// come from the peer like the objects, so they are not trusted for the cast.
std::vector<std::shared_ptr<data::NodeRoomInfo>>
CollectNodeRoomInfos(const client::node::message::NodeRoomSearchResponse& response);

} // namespace nolva::client::ingame::network
