/*
 * Runs node and room lookups over the master connection and chains them into room server connects
 * and joins. The short search overloads forward to the full ones, which wrap the caller's
 * callbacks and hand the query to the node client. That client gets its channel and request
 * dispatcher in SetChannel, so searches belong after it. JoinRandomNodeRoom goes from a joinable
 * search through ConnectToNode to JoinRoom, carrying its arguments along in nested callbacks.
 * Callbacks that wait for a search or a selection hold the master connection weakly, and a step
 * that finds it gone stops there.
 */
#include "client/ingame/network/MasterServerConnection.h"

#include "client/core/message/GetCountMessage.h"
#include "client/ingame/network/NetworkLog.h"
#include "client/ingame/network/NodeSearchResults.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/network/SearchSteps.h"
#include "client/ingame/network/node/RandomNodeSelectionStrategy.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/MetaClassT.h"

#include <utility>

namespace nolva::client::ingame::network
{

namespace
{

using core::error::ErrorCategory;

// The channel-layer codes on which every pending request fails at once.
bool FailsPendingRequests(std::int32_t errorCode)
{
    // Exact matches only: 1004, the code for a closed channel, gives false, so OnError(1004)
    // leaves the requests waiting.
    return errorCode == 1001 || errorCode == 1006 || errorCode == 1010;
}

} // namespace

MasterServerConnection::MasterServerConnection(std::weak_ptr<NolvaClient> client)
    : MasterServerConnection(std::move(client), net::util::Clock())
{
}

// The random strategy is in place from construction, so ConnectToSelectedNode works without a call
// to SetNodeSelectionStrategy. The node client is created here too, but is wired up only in
// SetChannel.
MasterServerConnection::MasterServerConnection(std::weak_ptr<NolvaClient> client, net::util::Clock clock)
    : ServerConnection(std::move(clock)), m_client(std::move(client)),
      m_nodeSelectionStrategy(std::make_shared<node::RandomNodeSelectionStrategy>()),
      m_nodeClient(std::make_shared<match::CustomizableMatchNodeClient>())
{
}

MasterServerConnection::~MasterServerConnection() = default;

void MasterServerConnection::SetChannel(std::shared_ptr<net::message::MessageChannel> channel, int protocol)
{
    // The base takes over the channel first, since the next line reads m_channel. The parameter
    // has been moved from by then and must not be used again.
    ServerConnection::SetChannel(std::move(channel), protocol);
    m_nodeClient->Initialize(m_channel, m_requestDispatcher);
}

void MasterServerConnection::Close()
{
    if (IsConnected())
    {
        const std::shared_ptr<MasterServerConnection> self = shared_from_this();
        m_channel->Close();
    }
}

void MasterServerConnection::OnClosed()
{
    // Keeps the connection, and with it the listener list being walked, alive until Invoke
    // returns, even if a listener drops the last outside reference.
    const std::shared_ptr<MasterServerConnection> self = shared_from_this();
    m_closedEvent.Invoke(MasterServerConnectionClosedEventArgs{self});
}

void MasterServerConnection::OnError(std::int32_t errorCode)
{
    if (FailsPendingRequests(errorCode))
    {
        // A failure callback may release the connection; the dispatcher is held for the walk.
        const std::shared_ptr<core::request::RequestDispatcher> dispatcher = m_requestDispatcher;
        dispatcher->FailAll(errorCode);
    }
}

void MasterServerConnection::SearchNode(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                                        std::int32_t limit, std::int32_t offset, NodeSearchCallback onSuccess,
                                        FailureCallback onFailure, Timeout timeout)
{
    // The wrapper takes over onFailure and holds this connection weakly, so a search that is still
    // waiting does not keep the connection alive.
    core::request::FailureCallback failure = MakeSearchFailure(
        "SearchNode failed. error = ", std::weak_ptr<MasterServerConnection>(shared_from_this()),
        std::move(onFailure));
    NOLVA_LOG_DEBUG(NetworkLogger(), "SearchNode");
    auto success = [onSuccess = std::move(onSuccess)](
                       core::request::RequestResult<std::shared_ptr<core::message::SearchResponse>> result)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), "SearchNode success");
        if (onSuccess)
        {
            // A result without a message still counts as a success and gives an empty list; the
            // decltype only names that list's type.
            onSuccess(NodeSearchEventArgs(result.message != nullptr
                                              ? CollectNodes(*result.message)
                                              : decltype(NodeSearchEventArgs::m_nodes){}));
        }
    };
    m_nodeClient->Search(std::move(condition), std::move(order), limit, offset, std::move(success),
                         std::move(failure), std::move(timeout));
}

void MasterServerConnection::SearchNode(std::shared_ptr<Condition> condition, std::int32_t limit,
                                        std::int32_t offset, NodeSearchCallback onSuccess,
                                        FailureCallback onFailure, Timeout timeout)
{
    // Null stands for no order. The full overload is virtual, so a subclass that overrides it also
    // receives the searches made through the short forms.
    SearchNode(std::move(condition), nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
               std::move(timeout));
}

void MasterServerConnection::SearchNode(std::int32_t limit, std::int32_t offset, NodeSearchCallback onSuccess,
                                        FailureCallback onFailure, Timeout timeout)
{
    SearchNode(nullptr, nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
               std::move(timeout));
}

void MasterServerConnection::SearchNodeRoom(std::shared_ptr<Condition> condition,
                                            std::shared_ptr<Order> order, std::int32_t limit,
                                            std::int32_t offset, NodeRoomSearchCallback onSuccess,
                                            FailureCallback onFailure, Timeout timeout)
{
    // Must come before onFailure is used up elsewhere: the wrapper becomes its only holder, and a
    // search that fails reaches the caller through it alone.
    core::request::FailureCallback failure = MakeSearchFailure(
        "SearchNodeRoom failed. error = ", std::weak_ptr<MasterServerConnection>(shared_from_this()),
        std::move(onFailure));
    NOLVA_LOG_DEBUG(NetworkLogger(), "SearchNodeRoom");
    auto success =
        [onSuccess = std::move(onSuccess)](
            core::request::RequestResult<std::shared_ptr<client::node::message::NodeRoomSearchResponse>>
                result)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), "SearchNodeRoom success");
        if (onSuccess)
        {
            // A missing message becomes an empty list, which JoinRandomNodeRoom in turn reports as
            // no room available.
            onSuccess(NodeRoomSearchEventArgs(result.message != nullptr
                                                  ? CollectNodeRoomInfos(*result.message)
                                                  : decltype(NodeRoomSearchEventArgs::m_nodeRooms){}));
        }
    };
    m_nodeClient->SearchNodeRooms(std::move(condition), std::move(order), limit, offset, std::move(success),
                                  std::move(failure), std::move(timeout));
}

void MasterServerConnection::SearchNodeRoom(std::shared_ptr<Condition> condition, std::int32_t limit,
                                            std::int32_t offset, NodeRoomSearchCallback onSuccess,
                                            FailureCallback onFailure, Timeout timeout)
{
    SearchNodeRoom(std::move(condition), nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
                   std::move(timeout));
}

void MasterServerConnection::SearchNodeRoom(std::int32_t limit, std::int32_t offset,
                                            NodeRoomSearchCallback onSuccess, FailureCallback onFailure,
                                            Timeout timeout)
{
    SearchNodeRoom(nullptr, nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
                   std::move(timeout));
}

void MasterServerConnection::SearchJoinableNodeRoom(std::shared_ptr<Condition> condition,
                                                    std::shared_ptr<Order> order, std::int32_t limit,
                                                    std::int32_t offset, NodeRoomSearchCallback onSuccess,
                                                    FailureCallback onFailure, Timeout timeout)
{
    // Each arm is converted explicitly so that the conditional has one type. A caller's condition
    // narrows the joinable test and does not replace it; with null the joinable condition is used
    // by itself.
    std::shared_ptr<Condition> joinable =
        condition != nullptr ? std::shared_ptr<Condition>(m_nodeClient->MakeJoinableCondition(condition))
                             : std::shared_ptr<Condition>(m_nodeClient->GetJoinableCondition());
    SearchNodeRoom(std::move(joinable), std::move(order), limit, offset, std::move(onSuccess),
                   std::move(onFailure), std::move(timeout));
}

void MasterServerConnection::SearchJoinableNodeRoom(std::int32_t limit, std::int32_t offset,
                                                    NodeRoomSearchCallback onSuccess,
                                                    FailureCallback onFailure, Timeout timeout)
{
    // The null condition selects the joinable-only arm of the full overload, so this form still
    // filters, unlike the short form of SearchNodeRoom.
    SearchJoinableNodeRoom(nullptr, nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
                           std::move(timeout));
}

void MasterServerConnection::GetNodeCount(
    core::RequestClient::TypedCallback<core::message::GetCountResponse> onSuccess,
    core::request::FailureCallback onFailure, Timeout timeout)
{
    // The message names the node model class through its meta class and is given no condition, so
    // nothing narrows the count.
    auto message = std::make_shared<core::message::GetCountMessage>(
        net::object::MetaClassT<match::node::model::CustomizableMatchServerNode>::GetInstance());
    // The callbacks go to the node client as they are: unlike the searches, no wrapper here logs a
    // failure or attaches this connection to it.
    m_nodeClient->GetCount(std::move(message), std::move(onSuccess), std::move(onFailure),
                           std::move(timeout));
}

// A caller that wants to remove the listener later must keep the returned id, since removal takes
// nothing else.
MasterServerConnection::HandlerId MasterServerConnection::AddClosedListener(ClosedCallback callback)
{
    return m_closedEvent.Add(std::move(callback));
}

void MasterServerConnection::RemoveClosedListener(HandlerId id) { m_closedEvent.Remove(id); }

namespace
{

int ProtocolOf(const std::string& protocol)
{
    // An unknown or differently cased name, such as "udp", is not an error: it falls through to
    // TCP and the connect is still attempted.
    if (protocol == "UDP")
    {
        return net::message::kProtocolReliableUdp;
    }
    if (protocol == "MULTIPORT")
    {
        return net::message::kProtocolMultiPort;
    }
    return net::message::kProtocolTcp;
}

} // namespace

void MasterServerConnection::ConnectToNode(
    const std::shared_ptr<match::node::model::CustomizableMatchServerNode>& node,
    RoomConnectedCallback onConnected, ConnectFailedCallback onFailed,
    std::shared_ptr<auth::AuthContext> context)
{
    // Checked before the factory and the field reads below, which both use the node.
    if (node == nullptr)
    {
        if (onFailed)
        {
            onFailed(ServerConnectFailedEventArgs{kNoNodesAvailable, ErrorCategory::Client});
        }
        return;
    }
    // The lock holds the client until this method returns, so a callback that runs inside
    // ConnectRoomServer cannot destroy it by dropping the last outside reference.
    const std::shared_ptr<NolvaClient> client = m_client.lock();
    // A context passed in wins over the factory. A null that is left after this step is handed on
    // for the client to resolve.
    if (context == nullptr && m_nodeAuthContextFactory != nullptr)
    {
        context = m_nodeAuthContextFactory->Create(node);
    }
    if (client == nullptr)
    {
        if (onFailed)
        {
            // Code 0 lets the caller tell a released client from a missing node, which gives 4000.
            onFailed(ServerConnectFailedEventArgs{0, ErrorCategory::Client});
        }
        return;
    }
    client->ConnectRoomServer(node->m_host, node->m_port, ProtocolOf(node->m_protocol),
                              std::move(onConnected), std::move(onFailed), std::move(context));
}

void MasterServerConnection::ConnectToSelectedNode(RoomConnectedCallback onConnected,
                                                   ConnectFailedCallback onFailed,
                                                   std::shared_ptr<auth::AuthContext> context)
{
    // Weak, so a selection in progress does not keep the connection alive. If it is gone when the
    // node arrives, no connect is made and neither callback runs.
    std::weak_ptr<MasterServerConnection> weakSelf = shared_from_this();
    // Turns the search's failure record into a connect failure with the same code, setting the
    // category to client whatever the search reported.
    auto failure = [onFailed](RequestFailedEventArgs args)
    {
        if (onFailed)
        {
            onFailed(ServerConnectFailedEventArgs{args.m_errorCode, ErrorCategory::Client});
        }
    };
    auto selected = [weakSelf, onConnected = std::move(onConnected), onFailed,
                     context](std::shared_ptr<match::node::model::CustomizableMatchServerNode> node)
    {
        if (const std::shared_ptr<MasterServerConnection> self = weakSelf.lock())
        {
            // The captures are const in this lambda, so they are copied into the call and stay
            // intact should the strategy call it again.
            self->ConnectToNode(node, onConnected, onFailed, context);
        }
    };
    // Held for the call: a strategy replaced inside its own callback stays alive until it returns.
    const std::shared_ptr<node::NodeSelectionStrategy> strategy = m_nodeSelectionStrategy;
    strategy->SearchAndSelect(m_nodeClient, std::move(selected), std::move(failure));
}

// The stages nest: found runs when the search answers, connected when the room server is ready,
// and the join's callbacks come last. The same timeout value goes to the search and to the join;
// the connect between them is given none.
void MasterServerConnection::JoinRandomNodeRoom(core::util::PropertyMap memberProperties,
                                                std::shared_ptr<Condition> condition, bool deferInstantiation,
                                                RoomConnectedCallback onConnected, JoinedCallback onJoined,
                                                FailureCallback onFailure,
                                                std::shared_ptr<auth::AuthContext> context, Timeout timeout)
{
    std::weak_ptr<MasterServerConnection> weakSelf = shared_from_this();
    // Reports with the master connection, whatever connection or stage failed.
    auto fail = [weakSelf, onFailure](std::int32_t code)
    {
        if (onFailure)
        {
            // The record is built with a null context and then given the weak reference directly,
            // without locking it. The callback therefore still runs when the master connection is
            // gone, with an m_context that locks to null.
            ContextualFailureEventArgs<MasterServerConnection> args(nullptr, code, ErrorCategory::Client);
            args.m_context = weakSelf;
            onFailure(std::move(args));
        }
    };
    auto found = [weakSelf, memberProperties = std::move(memberProperties), deferInstantiation,
                  onConnected = std::move(onConnected), onJoined = std::move(onJoined), fail, context,
                  timeout](NodeRoomSearchEventArgs args)
    {
        // Held for the rest of this step, because a failure callback may release the master
        // connection while ConnectToNode is still running on it.
        const std::shared_ptr<MasterServerConnection> self = weakSelf.lock();
        if (self == nullptr)
        {
            NOLVA_LOG_DEBUG(NetworkLogger(),
                            "SearchJoinableRoom success, but MasterServerConnection was deleted");
            return;
        }
        NOLVA_LOG_DEBUG(NetworkLogger(), "SearchJoinableNodeRoom success");
        // An empty list and a null first entry both end as no room available, so info can be
        // dereferenced below.
        if (args.m_nodeRooms.empty() || args.m_nodeRooms.front() == nullptr)
        {
            fail(RoomServerConnection::kNoRoomsAvailable);
            return;
        }
        const std::shared_ptr<data::NodeRoomInfo> info = args.m_nodeRooms.front();
        // A separate variable, since the captured context is const in this lambda. A context made
        // by the factory here is passed on, so ConnectToNode does not ask the factory a second
        // time for it.
        std::shared_ptr<auth::AuthContext> nodeContext = context;
        if (nodeContext == nullptr && self->m_nodeAuthContextFactory != nullptr)
        {
            nodeContext = self->m_nodeAuthContextFactory->Create(info->m_node);
        }
        // Copied out by value, so the connect callback need not hold the search result until the
        // room server answers.
        const std::int64_t roomId = info->m_nodeRoom != nullptr ? info->m_nodeRoom->m_roomId : 0;
        auto connected = [memberProperties, deferInstantiation, onConnected, onJoined, fail, timeout,
                          roomId](RoomServerConnectEventArgs connect)
        {
            // Taken before connect is moved away below. It keeps the room connection alive through
            // the JoinRoom call even if onConnected does not store it.
            const std::shared_ptr<RoomServerConnection> room = connect.m_connection;
            // Runs before the join is sent, so the caller has the connection in hand before a join
            // result can arrive.
            if (onConnected)
            {
                onConnected(std::move(connect));
            }
            room->JoinRoom(
                roomId, memberProperties, "", deferInstantiation, onJoined,
                [fail](ContextualFailureEventArgs<RoomServerConnection> f) { fail(f.m_errorCode); }, timeout);
        };
        // The connect's own category is dropped on this route: a room channel that closes early
        // gives 1004 as external, and onFailure receives 1004 as client.
        self->ConnectToNode(
            info->m_node, std::move(connected),
            [fail](ServerConnectFailedEventArgs f) { fail(f.m_errorCode); }, std::move(nodeContext));
    };
    // One result is enough, as found reads only the first. Both lambdas already hold their own
    // copies of onFailure and timeout, so these can be moved here: a failed search reports
    // straight to onFailure, the later stages through fail.
    SearchJoinableNodeRoom(std::move(condition), nullptr, 1, 0, std::move(found), std::move(onFailure),
                           std::move(timeout));
}

} // namespace nolva::client::ingame::network
