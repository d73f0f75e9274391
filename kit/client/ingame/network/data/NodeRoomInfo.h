// One node room found on the master server, paired with the node (room server) that hosts it, as the
// same search answer describes them.
#pragma once

#include "client/match/node/model/CustomizableMatchServerNode.h"
#include "client/match/node/model/CustomizableMatchServerNodeRoom.h"

#include <memory>

namespace nolva::client::ingame::network::data
{

// Always made by make_shared and passed by shared pointer.
class NodeRoomInfo
{
public:
    // Null when the answer did not list the room's node.
    std::shared_ptr<match::node::model::CustomizableMatchServerNode> m_node;
    std::shared_ptr<match::node::model::CustomizableMatchServerNodeRoom> m_nodeRoom;
};

} // namespace nolva::client::ingame::network::data
