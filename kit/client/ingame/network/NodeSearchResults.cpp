/*
 * Turns the objects of a search answer into typed lists. CollectNodes leaves its work to
 * CollectModels. CollectNodeRoomInfos first checks the two declared type parameters, then indexes
 * the answer's nodes by uid, then walks the rooms and looks up each one's node in that index. The
 * nodes and rooms it returns are shared with the answer, not copied.
 */
#include "client/ingame/network/NodeSearchResults.h"

#include "client/ingame/network/NetworkLog.h"
#include "client/ingame/network/SearchSteps.h"
#include "net/object/MetaClassT.h"

#include <map>

namespace nolva::client::ingame::network
{

namespace
{

using match::node::model::CustomizableMatchServerNode;
using match::node::model::CustomizableMatchServerNodeRoom;
using net::object::MetaClass;
using net::object::MetaClassT;

// Checks the runtime class before the static cast, so a null object or one of another class gives
// null instead of a pointer of the wrong type.
template <class T>
std::shared_ptr<T> As(const std::shared_ptr<net::object::Object>& object)
{
    return object != nullptr && object->IsInstanceOf(MetaClassT<T>::GetInstance())
               ? std::static_pointer_cast<T>(object)
               : nullptr;
}

// Null for an index past the end, so an answer naming fewer than two parameters fails the class
// check instead of being read out of bounds.
const MetaClass* ParameterAt(const client::node::message::NodeRoomSearchResponse& response, std::size_t index)
{
    return index < response.m_parameterClasses.size() ? response.m_parameterClasses[index] : nullptr;
}

const char* NameOf(const MetaClass* metaClass)
{
    return metaClass != nullptr ? metaClass->GetName().c_str() : "null";
}

// Orders by uid value, not address, so a room's m_nodeUid finds its node even when the two uids
// are different objects. Neither pointer may be null; the code below tests for that first.
struct UidLess
{
    bool operator()(const core::UID* a, const core::UID* b) const { return a->Compare(*b) < 0; }
};

} // namespace

std::vector<std::shared_ptr<CustomizableMatchServerNode>>
CollectNodes(const core::message::SearchResponse& response)
{
    return CollectModels<CustomizableMatchServerNode>(response);
}

std::vector<std::shared_ptr<data::NodeRoomInfo>>
CollectNodeRoomInfos(const client::node::message::NodeRoomSearchResponse& response)
{
    std::vector<std::shared_ptr<data::NodeRoomInfo>> infos;
    const MetaClass* nodeClass = ParameterAt(response, 0);
    const MetaClass* roomClass = ParameterAt(response, 1);
    if (nodeClass != MetaClassT<CustomizableMatchServerNode>::GetInstance() ||
        roomClass != MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance())
    {
        NOLVA_LOG_ERROR(NetworkLogger(), "Expected NodeRoomSearchResponse<CustomizableMatchServerNode, "
                                         "CustomizableMatchServerNodeRoom> but got NodeRoomSearchResponse<"
                                             << NameOf(nodeClass) << ", " << NameOf(roomClass) << ">");
        return infos;
    }
    // Keyed by the nodes' own uid objects, which the answer keeps alive while this runs.
    std::map<const core::UID*, std::shared_ptr<CustomizableMatchServerNode>, UidLess> byUid;
    for (const auto& object : response.m_nodes.m_value)
    {
        auto node = As<CustomizableMatchServerNode>(object);
        if (node != nullptr && node->m_uid != nullptr)
        {
            // When two nodes share a uid, the map keeps the first node's key pointer but the later
            // node as value.
            const core::UID* key = node->m_uid.get();
            byUid.insert_or_assign(key, std::move(node));
        }
    }
    infos.reserve(response.m_nodeRooms.m_value.size());
    for (const auto& object : response.m_nodeRooms.m_value)
    {
        auto room = As<CustomizableMatchServerNodeRoom>(object);
        if (room == nullptr)
        {
            continue;
        }
        auto info = std::make_shared<data::NodeRoomInfo>();
        if (room->m_nodeUid != nullptr)
        {
            if (const auto it = byUid.find(room->m_nodeUid.get()); it != byUid.end())
            {
                info->m_node = it->second;
            }
        }
        info->m_nodeRoom = std::move(room);
        infos.push_back(std::move(info));
    }
    return infos;
}

} // namespace nolva::client::ingame::network
