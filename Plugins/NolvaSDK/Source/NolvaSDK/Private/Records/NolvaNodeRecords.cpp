// Node, node-room and search-result records filled from the kit's match-node models.
#include "Records/NolvaNodeRecords.h"

#include "Records/NolvaRecordFill.h"
#include "client/ingame/network/data/NodeRoomInfo.h"

#include <utility>

using namespace NolvaRecordFill;

// A null model returns before any assignment, so the record keeps its initial field values.
FNolvaNode::FNolvaNode(
    std::shared_ptr<nolva::client::match::node::model::CustomizableMatchServerNode> InModel)
{
    if (!InModel)
        return;
    const auto& Node = *InModel;
    // Only the low 32 bits survive: key 4294967301 (2^32 + 5) gives Id 5, the same as key 5. Use
    // the model where the full key matters.
    Id = LowBits(Node.m_primaryKey);
    // ASCII texts: one character per byte.
    Host = FString(Node.m_host.c_str());
    Port = Node.m_port;
    Protocol = FString(Node.m_protocol.c_str());
    Type = Node.m_type;
    Properties.Get() = Node.m_properties;
    // Moved last, because Node refers to the object InModel holds.
    Model = std::move(InModel);
}

FNolvaNodeRoom::FNolvaNodeRoom(
    std::shared_ptr<nolva::client::match::node::model::CustomizableMatchServerNodeRoom> InModel)
{
    if (!InModel)
        return;
    const auto& Room = *InModel;
    Id = LowBits(Room.m_primaryKey);
    RoomId = LowBits(Room.m_roomId);
    Capacity = Room.m_capacity;
    MemberCount = Room.m_memberCount;
    IsPasswordProtected = Room.m_isPasswordProtected;
    IsJoinable = Room.m_isJoinable;
    State = Room.m_state;
    Name = FromUtf8(Room.m_name);
    // The keys narrow from double to float, so whole numbers above 2^24 may be rounded: 16777217
    // becomes 16777216.
    FillSearchKeys(Room, *this);
    Properties.Get() = Room.m_properties;
    Model = std::move(InModel);
}

// Each half is filled by its own constructor, so one may stay unfilled while the other is set.
FNolvaNodeRoomInfo::FNolvaNodeRoomInfo(const nolva::client::ingame::network::data::NodeRoomInfo& Info)
    : Node(Info.m_node), NodeRoom(Info.m_nodeRoom)
{
}
