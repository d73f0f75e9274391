// The in-game client's connection to the master server, which knows the room servers (nodes) and the
// rooms on them: node and node-room searches, a node count, the node selection strategy and node login
// factory that connects to nodes use, and a closed event.
#pragma once

#include "client/core/util/DelegateList.h"
#include "client/core/util/PropertyMap.h"
#include "client/ingame/auth/AuthContext.h"
#include "client/ingame/network/FailureEventArgs.h"
#include "client/ingame/network/MasterServerEventArgs.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/ingame/network/node/NodeAuthContextFactory.h"
#include "client/ingame/network/node/NodeSelectionStrategy.h"
#include "client/match/node/CustomizableMatchNodeClient.h"
#include "client/node/error/NodeErrorCode.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nolva::client::ingame::network
{

class NolvaClient;
class RoomContext;
class RoomServerConnection;
struct RoomServerConnectEventArgs;

// Always owned by a shared pointer: the searches, OnClosed and Close (while connected) throw
// std::bad_weak_ptr otherwise. The node client shares the connection's channel and request dispatcher
// and never gets a notification dispatcher. Pending requests: a channel error 1001, 1006 or 1010 fails
// them all at once with that code; a close leaves them to their time-out (Update), to one of those codes,
// or to the connection's release, which answers none of them. Logs on "nolva.client.ingame.network":
// DEBUG for each search and success, WARN with the error's name for each failed search. Game thread only;
// a callback may release the connection.
class MasterServerConnection : public ServerConnection,
                               public std::enable_shared_from_this<MasterServerConnection>
{
public:
    using Condition = core::model::manager::filter::Condition;
    using Order = core::model::manager::filter::Order;
    using Timeout = core::request::RequestTimeout;
    using FailureCallback = std::function<void(ContextualFailureEventArgs<MasterServerConnection>)>;
    using NodeSearchCallback = std::function<void(NodeSearchEventArgs)>;
    using NodeRoomSearchCallback = std::function<void(NodeRoomSearchEventArgs)>;
    using ClosedCallback = std::function<void(MasterServerConnectionClosedEventArgs)>;
    using HandlerId = core::util::DelegateList<>::HandlerId;
    using RoomConnectedCallback = std::function<void(RoomServerConnectEventArgs)>;
    using ConnectFailedCallback = std::function<void(ServerConnectFailedEventArgs)>;
    using JoinedCallback = std::function<void(std::shared_ptr<RoomContext>)>;

    // The code of a connect to no node.
    static constexpr std::int32_t kNoNodesAvailable = client::node::error::NoNodesAvailable;

    explicit MasterServerConnection(std::weak_ptr<NolvaClient> client = {});
    // The request dispatcher reads this clock (tests).
    MasterServerConnection(std::weak_ptr<NolvaClient> client, net::util::Clock clock);
    ~MasterServerConnection() override;

    // The base's wiring, then the node client on the same channel and request dispatcher.
    void SetChannel(std::shared_ptr<net::message::MessageChannel> channel, int protocol) override;
    // Holds the connection while its channel closes, so a close callback may release it.
    void Close() override;
    // Raises the closed event (each listener in the order added); pending requests stay.
    void OnClosed() override;
    // 1001, 1006 and 1010 fail every pending request with that code; other codes change nothing.
    void OnError(std::int32_t errorCode) override;

    // The success callback gets the answer's customizable match nodes; the failure callback the code
    // with category client. Either may be empty.
    virtual void SearchNode(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                            std::int32_t limit, std::int32_t offset, NodeSearchCallback onSuccess,
                            FailureCallback onFailure, Timeout timeout);
    virtual void SearchNode(std::shared_ptr<Condition> condition, std::int32_t limit, std::int32_t offset,
                            NodeSearchCallback onSuccess, FailureCallback onFailure, Timeout timeout);
    virtual void SearchNode(std::int32_t limit, std::int32_t offset, NodeSearchCallback onSuccess,
                            FailureCallback onFailure, Timeout timeout);
    // Node rooms paired with their nodes (an answer with other type parameters: ERROR line, empty list).
    virtual void SearchNodeRoom(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                                std::int32_t limit, std::int32_t offset, NodeRoomSearchCallback onSuccess,
                                FailureCallback onFailure, Timeout timeout);
    virtual void SearchNodeRoom(std::shared_ptr<Condition> condition, std::int32_t limit, std::int32_t offset,
                                NodeRoomSearchCallback onSuccess, FailureCallback onFailure, Timeout timeout);
    virtual void SearchNodeRoom(std::int32_t limit, std::int32_t offset, NodeRoomSearchCallback onSuccess,
                                FailureCallback onFailure, Timeout timeout);
    // SearchNodeRoom with the joinable condition, and-ed before the given one when there is one.
    virtual void SearchJoinableNodeRoom(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                                        std::int32_t limit, std::int32_t offset,
                                        NodeRoomSearchCallback onSuccess, FailureCallback onFailure,
                                        Timeout timeout);
    virtual void SearchJoinableNodeRoom(std::int32_t limit, std::int32_t offset,
                                        NodeRoomSearchCallback onSuccess, FailureCallback onFailure,
                                        Timeout timeout);

    // Counts every node; the callbacks get the request results unchanged.
    void GetNodeCount(core::RequestClient::TypedCallback<core::message::GetCountResponse> onSuccess,
                      core::request::FailureCallback onFailure, Timeout timeout);

    // Connects the node's room server through the client: protocol "TCP" 0, "UDP" 1, "MULTIPORT" 2, any
    // other text 0 (exact). Without a context the factory's for the node, else the client's room default.
    // No node: 4000; no client: 0; both with category client, once.
    void ConnectToNode(const std::shared_ptr<match::node::model::CustomizableMatchServerNode>& node,
                       RoomConnectedCallback onConnected, ConnectFailedCallback onFailed,
                       std::shared_ptr<auth::AuthContext> context = nullptr);
    // The node selection strategy chooses, then ConnectToNode.
    void ConnectToSelectedNode(RoomConnectedCallback onConnected, ConnectFailedCallback onFailed,
                               std::shared_ptr<auth::AuthContext> context = nullptr);
    // One joinable node-room search (limit 1), a connect to the first result's node, then a join of its
    // room on the new connection, which the connected callback must keep. Every failure (none found 5010,
    // the connect's code, the join's code) reaches the failure callback once, with category client.
    void JoinRandomNodeRoom(core::util::PropertyMap memberProperties, std::shared_ptr<Condition> condition,
                            bool deferInstantiation, RoomConnectedCallback onConnected,
                            JoinedCallback onJoined, FailureCallback onFailure,
                            std::shared_ptr<auth::AuthContext> context, Timeout timeout);

    void SetNodeAuthContextFactory(std::shared_ptr<node::NodeAuthContextFactory> factory)
    {
        m_nodeAuthContextFactory = std::move(factory);
    }
    void SetNodeSelectionStrategy(std::shared_ptr<node::NodeSelectionStrategy> strategy)
    {
        m_nodeSelectionStrategy = std::move(strategy);
    }
    const std::shared_ptr<node::NodeAuthContextFactory>& GetNodeAuthContextFactory() const
    {
        return m_nodeAuthContextFactory;
    }
    const std::shared_ptr<node::NodeSelectionStrategy>& GetNodeSelectionStrategy() const
    {
        return m_nodeSelectionStrategy;
    }
    const std::shared_ptr<match::CustomizableMatchNodeClient>& GetNodeClient() const { return m_nodeClient; }

    HandlerId AddClosedListener(ClosedCallback callback);
    // An id not there changes nothing.
    void RemoveClosedListener(HandlerId id);

private:
    core::util::DelegateList<MasterServerConnectionClosedEventArgs> m_closedEvent;
    std::weak_ptr<NolvaClient> m_client;
    std::shared_ptr<node::NodeSelectionStrategy> m_nodeSelectionStrategy;
    std::shared_ptr<node::NodeAuthContextFactory> m_nodeAuthContextFactory;
    std::shared_ptr<match::CustomizableMatchNodeClient> m_nodeClient;
};

} // namespace nolva::client::ingame::network
