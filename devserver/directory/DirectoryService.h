// The development server's directory of nodes and node rooms, answered on the master listener. Each room
// listener of the server is one of its own nodes, and each room made on one is a node room that the room
// service keeps in step in the same request: node search and count, node-room search (the rooms with the
// nodes they name) and count, and create, get, set and delete of node records for a node administrator.
//
// Kept as the service specifies: a node room carries no password, only m_isPasswordProtected; directory
// keys are the directory's own and start far from room ids; the server's own nodes cannot be changed.
#pragma once

#include "client/match/node/model/CustomizableMatchServerNode.h"
#include "client/match/node/model/CustomizableMatchServerNodeRoom.h"
#include "devserver/Answers.h"
#include "devserver/Connection.h"
#include "devserver/HandlerTable.h"
#include "devserver/directory/DirectoryServiceConfig.h"
#include "devserver/room/RoomChangeListener.h"
#include "devserver/store/ModelStore.h"
#include "devserver/store/StoreError.h"
#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nolva::client::core::message
{
class CreateMessage;
class DeleteByMessage;
class DeleteMessage;
class GetCountMessage;
class GetMessage_;
class SearchMessage;
class SetByMessage;
class SetMessage;
} // namespace nolva::client::core::message

namespace nolva::devserver
{

// Single-threaded, on the server's thread. Logs to "nolva.devserver", never a property value.
//
// Requests (each answer carries the request id and the request's parameter classes):
// - Every request on a room listener: 8, the room listeners keep no directory.
// - Search and count over the node class or the node-room class, get of a node: for every connection
//   that passed the server's login rule. Conditions and orders as the record store runs them, under the
//   configuration's search bounds (7 past them); a node-room search is answered by a NodeRoomSearchResponse
//   with parameter classes [node, node room], the rooms in result order and each node they name once, in
//   the order first named. A page that would pass the answer bound ends before the first record (with the
//   node it names first) that does not fit, with an INFO line.
// - Create, set, set-by, delete and delete-by of nodes: 2 unless the connection's login proved the node-
//   administrator application id; 2 for a change or delete that touches one of the server's own nodes; 10
//   for an unknown key; 7 for a node without a uid, the server's own fields ("primaryKey") or a property
//   map above its bound; 6 for an unknown property; 4001 for a uid another node has; 1 past m_maxNodes.
//   Set-by and delete-by change nothing unless every selected node takes the change.
// - Every other request over a node or node-room class of the match service: 8, so that the record store
//   never keeps directory records of its own.
class DirectoryService : public RoomChangeListener
{
public:
    using NodeModel = client::match::node::model::CustomizableMatchServerNode;
    using NodeRoomModel = client::match::node::model::CustomizableMatchServerNodeRoom;
    using Answer = std::shared_ptr<net::object::Object>;

    // Far above the room and member ids of the room service, so that a key used as the other fails.
    static constexpr std::int64_t kFirstNodeRoomKey = 1'000'000'000'001;
    static constexpr std::int64_t kFirstNodeKey = 2'000'000'000'001;

    // Misbehaviour for tests of the client's handling of odd directory answers.
    struct Faults
    {
        // A node search answers with plain MatchServerNode objects in place of the customizable ones.
        bool m_nodesOfAnotherClass = false;
        // A node-room search answers with no nodes, so that every room names a node the answer lacks.
        bool m_roomsWithoutNodes = false;
        // A node-room search answers with its parameter classes in the other order.
        bool m_swappedParameterClasses = false;
    };

    explicit DirectoryService(DirectoryServiceConfig config);

    [[nodiscard]] bool RegisterHandlers(HandlerTable& table);

    // Lists a room listener of the server as one of its own nodes, with protocol "TCP", "UDP" or
    // "MULTIPORT", a ServerUID of its own and the configured "authUrl". False for the master listener or a
    // transport already listed. host: empty for the configured advertised host.
    bool AddOwnNode(Transport transport, const std::string& host, std::int32_t port);
    // The "authUrl" of the own nodes listed after this call (the server's HTTP endpoint, when the
    // configuration names none); empty: none.
    void SetOwnNodeAuthUrl(std::string url) { m_config.m_authUrl = std::move(url); }
    // The server's own node of the room listener, or null.
    std::shared_ptr<const NodeModel> GetOwnNode(Transport transport) const;

    std::size_t GetNodeCount() const { return m_nodes.size(); }
    std::size_t GetNodeRoomCount() const { return m_nodeRooms.size(); }
    void SetFaults(Faults faults) { m_faults = faults; }

    // From the room service.
    void OnRoomChanged(Transport transport, const client::match::room::model::CustomizableMatchRoom& room,
                       bool passwordProtected) override;
    void OnRoomRemoved(Transport transport, std::int64_t roomId) override;

    // The requests.
    Answer SearchNodes(Connection& connection, const client::core::message::SearchMessage& request);
    Answer SearchNodeRooms(Connection& connection, const client::core::message::SearchMessage& request);
    Answer CountNodes(Connection& connection, const client::core::message::GetCountMessage& request);
    Answer CountNodeRooms(Connection& connection, const client::core::message::GetCountMessage& request);
    Answer GetNode(Connection& connection, const client::core::message::GetMessage_& request);
    Answer CreateNode(Connection& connection, const client::core::message::CreateMessage& request);
    Answer SetNode(Connection& connection, const client::core::message::SetMessage& request);
    Answer SetNodesBy(Connection& connection, const client::core::message::SetByMessage& request);
    Answer DeleteNode(Connection& connection, const client::core::message::DeleteMessage& request);
    Answer DeleteNodesBy(Connection& connection, const client::core::message::DeleteByMessage& request);

private:
    using Changed = std::vector<std::pair<std::int64_t, std::shared_ptr<NodeModel>>>;

    // The nodes of those keys with the properties applied, each a detached copy; nothing changes here.
    store::StoreError ChangeNodes(const std::vector<std::int64_t>& keys,
                                  const client::core::util::PropertyMap& properties, Changed& changed) const;
    // A refusal when one of the keys is one of the server's own nodes.
    store::StoreError CheckNotOwn(const std::vector<std::int64_t>& keys) const;
    // 4001 when a changed node's uid equals that of another node, as the change would leave them.
    store::StoreError CheckUniqueUids(const Changed& changed) const;
    // The node that the uid names, or null.
    const net::object::Object* FindNode(const client::core::UID* uid) const;

    DirectoryServiceConfig m_config;
    // Bound to the handler table by RegisterHandlers.
    Refusals m_refusals;
    Faults m_faults;
    // Records by directory key: NodeModel and NodeRoomModel objects, never handed out (copies go).
    store::ModelStore::Records m_nodes;
    store::ModelStore::Records m_nodeRooms;
    std::map<Transport, std::int64_t> m_ownNodes;
    // (transport, room id) to node-room key.
    std::map<std::pair<Transport, std::int64_t>, std::int64_t> m_roomKeys;
    std::int64_t m_nextNodeKey = kFirstNodeKey;
    std::int64_t m_nextNodeRoomKey = kFirstNodeRoomKey;
};

} // namespace nolva::devserver
