// The results and events of the master-server connection: the nodes and node rooms its searches found,
// and its closed event.
#pragma once

#include "client/ingame/network/data/NodeRoomInfo.h"
#include "client/match/node/model/CustomizableMatchServerNode.h"

#include <memory>
#include <vector>

namespace nolva::client::ingame::network
{

class MasterServerConnection;

class NodeSearchEventArgs
{
public:
    NodeSearchEventArgs() = default;
    explicit NodeSearchEventArgs(
        std::vector<std::shared_ptr<match::node::model::CustomizableMatchServerNode>> nodes)
        : m_nodes(std::move(nodes))
    {
    }
    virtual ~NodeSearchEventArgs() = default;
    NodeSearchEventArgs(const NodeSearchEventArgs&) = default;
    NodeSearchEventArgs& operator=(const NodeSearchEventArgs&) = default;

    // In the order of the answer.
    std::vector<std::shared_ptr<match::node::model::CustomizableMatchServerNode>> m_nodes;
};

class NodeRoomSearchEventArgs
{
public:
    NodeRoomSearchEventArgs() = default;
    explicit NodeRoomSearchEventArgs(std::vector<std::shared_ptr<data::NodeRoomInfo>> nodeRooms)
        : m_nodeRooms(std::move(nodeRooms))
    {
    }
    virtual ~NodeRoomSearchEventArgs() = default;
    NodeRoomSearchEventArgs(const NodeRoomSearchEventArgs&) = default;
    NodeRoomSearchEventArgs& operator=(const NodeRoomSearchEventArgs&) = default;

    // One per node room of the answer, in its order.
    std::vector<std::shared_ptr<data::NodeRoomInfo>> m_nodeRooms;
};

struct MasterServerConnectionClosedEventArgs
{
    std::weak_ptr<MasterServerConnection> m_connection;
};

} // namespace nolva::client::ingame::network
