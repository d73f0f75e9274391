// The facade's master-server connection and the node-room operations: node and node-room searches, the node
// count, and the create, join and random join that open a node's room server on a channel first.
#include "NolvaNetworkFacade.h"

#include "Facade/NolvaFacadeCallbacks.h"
#include "NolvaSDKTables.h"
#include "NolvaUtf8.h"
#include "client/core/message/GetCountResponse.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/network/SearchSteps.h"
#include "client/ingame/network/node/RandomNodeSelectionStrategy.h"

#include <string>
#include <utility>

namespace
{

namespace network = nolva::client::ingame::network;
using MasterFailure = network::ContextualFailureEventArgs<network::MasterServerConnection>;
using ConnectFailure = network::ServerConnectFailedEventArgs;

TArray<FNolvaNodeRoomInfo> ToNodeRoomInfos(const network::NodeRoomSearchEventArgs& Args)
{
    // One record goes in per found room, in the kit's order. A null entry becomes a default record
    // instead of being skipped, so three entries with a null second one still give three records
    // and the positions match the kit's list.
    TArray<FNolvaNodeRoomInfo> Infos;
    for (const auto& Found : Args.m_nodeRooms)
        Infos.Add(Found ? FNolvaNodeRoomInfo(*Found) : FNolvaNodeRoomInfo());
    return Infos;
}

// What the connected callback of a node-room create holds; released member map first, then room map.
struct FCreateNodeRoomCapture
{
    // C++ destroys members in reverse order of declaration, so the release order stated above
    // rests on the order of these fields; swapping them changes it.
    FNolvaPropertyMap RoomProperties;
    FNolvaPropertyMap MemberProperties;
    bool bPauseNetworkObjects = false;
};

// What the connected callback of a node-room join holds; released password first, then member map.
struct FJoinNodeRoomCapture
{
    // Kept at 64 bits so that an id read from the kit's model reaches JoinRoomOn uncut.
    int64 RoomId = 0;
    FNolvaPropertyMap MemberProperties;
    std::string Password;
    bool bPauseNetworkObjects = false;
};

} // namespace

void UNolvaNetworkFacade::ConnectToMasterServer(const FString& Host, int32 Port,
                                                const FNolvaMasterServerConnectedDelegate& OnConnected,
                                                const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // Only a live connection blocks a new connect. One that is still held but no longer connected
    // passes this test and is replaced in HoldMasterServerConnection.
    if (IsMasterServerConnected())
    {
        ReportPluginFailure(OnFailure, NolvaPluginError::MasterServerAlreadyConnected);
        return;
    }
    if (!Client)
        return;
    // The kit's callbacks hold the facade weakly, so a pending connect does not count on the
    // object still being there; each callback asks IsLive before it touches Self or a delegate.
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Client->ConnectMasterServer(
        ToUtf8(Host), Port,
        [Self, OnConnected, OnFailure](network::MasterServerConnectEventArgs Args)
        {
            if (!IsLive(Self))
                return;
            // An earlier connect finished first: this connection goes with the callback's argument.
            if (Self->IsMasterServerConnected())
            {
                ReportPluginFailure(OnFailure, NolvaPluginError::MasterServerAlreadyConnected);
                return;
            }
            // The connection is stored before the delegate runs, so a handler of OnConnected can
            // start a search or a node-room join at once.
            Self->HoldMasterServerConnection(Args.m_connection);
            OnConnected.ExecuteIfBound();
        },
        ReportWhileLive<ConnectFailure>(Self, OnFailure));
}

// Makes Connection the one the master operations use and listens for its closing. Connection must
// not be null, since the listener is added to it without a test.
void UNolvaNetworkFacade::HoldMasterServerConnection(
    const std::shared_ptr<network::MasterServerConnection>& Connection)
{
    // The listener id belongs to the connection held so far, so it has to be used before both
    // members are overwritten. The id is stored signed and cast back to the unsigned type the kit
    // takes; the round trip keeps its bits.
    if (MasterServerConnection)
        MasterServerConnection->RemoveClosedListener(static_cast<uint64>(MasterClosedListenerId));
    MasterServerConnection = Connection;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    // The listener is stored in the connection itself. A shared pointer captured there would make
    // the connection keep itself alive, hence the weak one.
    const std::weak_ptr<network::MasterServerConnection> Weak = Connection;
    MasterClosedListenerId = static_cast<int64>(Connection->AddClosedListener(
        [Self, Weak](network::MasterServerConnectionClosedEventArgs)
        {
            // Compares the closed connection with the one held now: when a new connection has
            // taken its place, a late close of the old one must leave the new connection and its
            // listener id alone.
            if (IsLive(Self) && Self->MasterServerConnection == Weak.lock())
            {
                Self->MasterServerConnection.reset();
                Self->MasterClosedListenerId = 0;
            }
        }));
}

void UNolvaNetworkFacade::DisconnectMasterServer()
{
    if (!MasterServerConnection)
        return;
    // The member is emptied before Close runs, so code reached from Close already sees the facade
    // without a master connection. The local pointer keeps the connection alive until Close has
    // returned.
    const auto Closing = std::move(MasterServerConnection);
    // Taken off first, so that a close asked for here does not also run the facade's own closed
    // listener.
    Closing->RemoveClosedListener(static_cast<uint64>(MasterClosedListenerId));
    MasterClosedListenerId = 0;
    Closing->Close();
}

bool UNolvaNetworkFacade::IsMasterServerConnected() const
{
    // Stricter than HoldsMasterServerConnection: the connection must be held and also report
    // itself connected.
    return MasterServerConnection && MasterServerConnection->IsConnected();
}

// Guard for the master operations: reports NoMasterServerConnection itself, so a caller that gets
// false just returns. It tests only that a connection is held, not that it is still connected.
bool UNolvaNetworkFacade::HoldsMasterServerConnection(const FNolvaErrorCodeFailureDelegate& OnFailure) const
{
    if (!MasterServerConnection)
        ReportPluginFailure(OnFailure, NolvaPluginError::NoMasterServerConnection);
    return MasterServerConnection != nullptr;
}

void UNolvaNetworkFacade::SearchNode(int32 Limit, int32 Offset, const FNolvaCondition& Condition,
                                     const FNolvaOrder& Order, const FNolvaNodeSearchDelegate& OnSuccess,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    if (!HoldsMasterServerConnection(OnFailure))
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    MasterServerConnection->SearchNode(
        Condition.Condition, Order.Order, Limit, Offset,
        [Self, OnSuccess](network::NodeSearchEventArgs Args)
        {
            if (!IsLive(Self))
                return;
            // The kit's models are turned into records only after the liveness test, so a stopped
            // facade does no conversion and calls no delegate.
            TArray<FNolvaNode> Nodes;
            for (const auto& Model : Args.m_nodes)
                Nodes.Add(FNolvaNode(Model));
            OnSuccess.ExecuteIfBound(Nodes);
        },
        ReportWhileLive<MasterFailure>(Self, OnFailure), nullptr);
}

void UNolvaNetworkFacade::SearchNodeRoom(int32 Limit, int32 Offset, const FNolvaCondition& Condition,
                                         const FNolvaOrder& Order,
                                         const FNolvaNodeRoomSearchDelegate& OnSuccess,
                                         const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    SearchNodeRooms(false, Limit, Offset, Condition, Order, OnSuccess, OnFailure);
}

void UNolvaNetworkFacade::SearchJoinableNodeRoom(int32 Limit, int32 Offset, const FNolvaCondition& Condition,
                                                 const FNolvaOrder& Order,
                                                 const FNolvaNodeRoomSearchDelegate& OnSuccess,
                                                 const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    SearchNodeRooms(true, Limit, Offset, Condition, Order, OnSuccess, OnFailure);
}

// Common path of both node-room searches; bJoinable picks the kit call, while the guard, the
// callbacks and the argument order stay the same.
void UNolvaNetworkFacade::SearchNodeRooms(bool bJoinable, int32 Limit, int32 Offset,
                                          const FNolvaCondition& Condition, const FNolvaOrder& Order,
                                          const FNolvaNodeRoomSearchDelegate& OnSuccess,
                                          const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    if (!HoldsMasterServerConnection(OnFailure))
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    auto OnFound = [Self, OnSuccess](network::NodeRoomSearchEventArgs Args)
    {
        if (IsLive(Self))
            OnSuccess.ExecuteIfBound(ToNodeRoomInfos(Args));
    };
    auto OnFailed = ReportWhileLive<MasterFailure>(Self, OnFailure);
    // Just one branch runs, so each callback is moved once and neither is used after its move.
    if (bJoinable)
        MasterServerConnection->SearchJoinableNodeRoom(Condition.Condition, Order.Order, Limit, Offset,
                                                       std::move(OnFound), std::move(OnFailed), nullptr);
    else
        MasterServerConnection->SearchNodeRoom(Condition.Condition, Order.Order, Limit, Offset,
                                               std::move(OnFound), std::move(OnFailed), nullptr);
}

void UNolvaNetworkFacade::GetNodeCount(const FNolvaNodeGetCountDelegate& OnSuccess,
                                       const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    if (!HoldsMasterServerConnection(OnFailure))
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    MasterServerConnection->GetNodeCount(
        [Self, OnSuccess](nolva::client::core::request::RequestResult<
                          std::shared_ptr<nolva::client::core::message::GetCountResponse>>
                              Result)
        {
            // An answer without a message counts as 0 nodes. The delegate takes an int32, so the
            // kit's count is cast to that width.
            if (IsLive(Self))
                OnSuccess.ExecuteIfBound(Result.message ? static_cast<int32>(Result.message->m_count) : 0);
        },
        [Self, OnFailure](nolva::client::core::request::FailureResult Result)
        {
            // This request fails with a FailureResult and not with the connection's event
            // arguments, so ReportWhileLive is not used; the error code is taken out of the result
            // and the liveness test is repeated by hand.
            if (IsLive(Self))
                ReportNodeCountFailure(OnFailure, network::ErrorCodeOf(Result));
        },
        nullptr);
}

// With a connection on the channel the room is created there and no master connection is needed.
// Otherwise the master picks a node through the strategy, the node's room server is connected and
// registered on the channel, and the room is created as the last step. A failure at any step ends
// the chain.
void UNolvaNetworkFacade::CreateNodeRoom(int32 ChannelId, const FNolvaPropertyMap& RoomProperties,
                                         const FNolvaPropertyMap& MemberProperties, bool bPauseNetworkObjects,
                                         const FNolvaRoomContextOpenDelegate& OnSuccess,
                                         const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    if (RoomServerConnections.count(ChannelId) != 0)
    {
        // A null result has already been reported: RoomContextTaken when the channel has a room,
        // NoConnectedRoomServer when its connection is down.
        if (const FRoomConnectionPtr Connection = ConnectionForNewRoom(ChannelId, OnFailure))
            CreateRoomOn(Connection, ChannelId, RoomProperties, MemberProperties, bPauseNetworkObjects,
                         OnSuccess, OnFailure);
        return;
    }
    if (!HoldsMasterServerConnection(OnFailure))
        return;
    // A node search holds its strategy weakly and chooses nothing once it is gone, so each create keeps its
    // own until its connect ends: a later create replacing it does not turn this one into "no node".
    const auto Strategy = std::make_shared<network::node::RandomNodeSelectionStrategy>();
    MasterServerConnection->SetNodeSelectionStrategy(Strategy);
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    MasterServerConnection->ConnectToSelectedNode(
        [Self, ChannelId,
         Capture = FCreateNodeRoomCapture{RoomProperties, MemberProperties, bPauseNetworkObjects}, OnSuccess,
         OnFailure](network::RoomServerConnectEventArgs Args)
        {
            // The strategy is captured by the failure callback below, not here; both callbacks
            // belong to the same connect, so one capture is enough to keep it.
            if (!IsLive(Self))
                return;
            Self->TryAddRoomConnection(ChannelId, Args.m_connection);
            // The channel's connection: the new one, or one registered for the channel meanwhile.
            const auto Entry = Self->RoomServerConnections.find(ChannelId);
            if (Entry == Self->RoomServerConnections.end())
            {
                ReportPluginFailure(OnFailure, NolvaPluginError::NoConnectedRoomServer);
                return;
            }
            // Runs on the entry just looked up and not on Args.m_connection, which is a different
            // connection when the channel was filled while this connect was under way.
            Self->CreateRoomOn(Entry->second, ChannelId, Capture.RoomProperties, Capture.MemberProperties,
                               Capture.bPauseNetworkObjects, OnSuccess, OnFailure);
        },
        [Strategy, Failed = ReportWhileLive<ConnectFailure>(Self, OnFailure)](
            network::ServerConnectFailedEventArgs Args) { Failed(Args); });
}

// Reuses the channel's connection when it already leads to the room's node, and otherwise opens
// one. A channel bound to another node is refused, not switched, because its connection may be in
// use.
void UNolvaNetworkFacade::JoinNodeRoom(int32 ChannelId, const FNolvaNodeRoomInfo& RoomInfo,
                                       const FNolvaPropertyMap& MemberProperties, const FString& Password,
                                       bool bPauseNetworkObjects,
                                       const FNolvaRoomContextOpenDelegate& OnSuccess,
                                       const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    const std::string Host = ToUtf8(RoomInfo.Node.Host);
    const int32 Port = RoomInfo.Node.Port;
    const int Protocol = ProtocolNumber(ToUtf8(RoomInfo.Node.Protocol));
    // The record's RoomId keeps only the low 32 bits of the kit's id.
    const int64 RoomId =
        RoomInfo.NodeRoom.Model ? RoomInfo.NodeRoom.Model->m_roomId : RoomInfo.NodeRoom.RoomId;
    const auto Entry = RoomServerConnections.find(ChannelId);
    if (Entry != RoomServerConnections.end())
    {
        const FRoomConnectionPtr& Held = Entry->second;
        // Host, port and protocol must all agree. A channel connected to port 7000 of a host is
        // reused for a room on that same port and protocol, but a room on port 7001 of the same
        // host gives RoomServerConnectionTaken.
        if (Held && Held->GetHost() == Host && Held->GetPort() == Port && Held->GetProtocol() == Protocol)
        {
            if (const FRoomConnectionPtr Connection = ConnectionForNewRoom(ChannelId, OnFailure))
                JoinRoomOn(Connection, ChannelId, RoomId, MemberProperties, ToUtf8(Password),
                           bPauseNetworkObjects, OnSuccess, OnFailure);
        }
        else
            ReportPluginFailure(OnFailure, NolvaPluginError::RoomServerConnectionTaken);
        return;
    }
    // Asked for on both paths below, even when the node record has no model and the connect goes
    // through Client.
    if (!HoldsMasterServerConnection(OnFailure))
        return;
    if (!Client)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    // The password is converted and the maps are copied now, since the caller's references need
    // not outlive this call while the connect runs on.
    auto OnConnected =
        [Self, ChannelId,
         Capture = FJoinNodeRoomCapture{RoomId, MemberProperties, ToUtf8(Password), bPauseNetworkObjects},
         OnSuccess, OnFailure](network::RoomServerConnectEventArgs Args)
    {
        if (!IsLive(Self))
            return;
        // Joining over the connection the channel holds instead could join a room of another server.
        if (!Self->TryAddRoomConnection(ChannelId, Args.m_connection))
        {
            ReportPluginFailure(OnFailure, NolvaPluginError::RoomServerConnectionTaken);
            return;
        }
        // TryAddRoomConnection succeeded, so this connection is the channel's own and the join
        // goes to the node that was asked for.
        Self->JoinRoomOn(Args.m_connection, ChannelId, Capture.RoomId, Capture.MemberProperties,
                         Capture.Password, Capture.bPauseNetworkObjects, OnSuccess, OnFailure);
    };
    auto OnFailed = ReportWhileLive<ConnectFailure>(Self, OnFailure);
    // Through the master, so that the node's own login (an HTTP session for an access token) is used.
    if (RoomInfo.Node.Model)
        MasterServerConnection->ConnectToNode(RoomInfo.Node.Model, std::move(OnConnected),
                                              std::move(OnFailed));
    else
        Client->ConnectRoomServer(Host, Port, Protocol, std::move(OnConnected), std::move(OnFailed));
}

void UNolvaNetworkFacade::JoinRandomNodeRoom(int32 ChannelId, const FNolvaCondition& Condition,
                                             const FNolvaPropertyMap& MemberProperties,
                                             bool bPauseNetworkObjects,
                                             const FNolvaRoomContextOpenDelegate& OnSuccess,
                                             const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // Any entry on the channel refuses the join, connected or not. Unlike JoinNodeRoom there is no
    // node given to compare the entry with.
    if (RoomServerConnections.count(ChannelId) != 0)
    {
        ReportPluginFailure(OnFailure, NolvaPluginError::RoomServerConnectionTaken);
        return;
    }
    if (!HoldsMasterServerConnection(OnFailure))
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    // Tells overlapping joins apart, even on the same channel. With the counter at 4, two calls
    // take 5 and 6, and each later erases just its own entry in UnregisteredJoinConnections.
    const uint64 JoinId = ++NextRandomJoinId;
    MasterServerConnection->JoinRandomNodeRoom(
        ToKitPropertyMap(MemberProperties, NolvaSDKTables::ReservedRoomMemberPropertyNames),
        Condition.Condition, bPauseNetworkObjects,
        [Self, ChannelId, JoinId](network::RoomServerConnectEventArgs Args)
        {
            // When the channel was taken meanwhile, the connection is kept under the join's id.
            // Nothing else in the facade would hold it while the join is still running, and the
            // room could then not be left in an orderly way.
            if (IsLive(Self) && !Self->TryAddRoomConnection(ChannelId, Args.m_connection))
                Self->UnregisteredJoinConnections.emplace(JoinId, Args.m_connection);
        },
        [Self, ChannelId, JoinId, OnSuccess, OnFailure](FRoomContextPtr Context)
        {
            if (!IsLive(Self))
                return;
            const auto Entry = Self->RoomServerConnections.find(ChannelId);
            // The joined context must belong to the connection registered on the channel.
            // Otherwise the channel would pair a room of one server with the connection of
            // another.
            const bool bOnChannel = Context && Entry != Self->RoomServerConnections.end() &&
                                    Context->GetServerConnection().lock() == Entry->second;
            if (bOnChannel)
                Self->OnRoomContextReady(ChannelId, Context, OnSuccess, OnFailure);
            else
            {
                // The join itself succeeded on the server, so the member is taken out of the room
                // again. No callbacks are passed: the caller hears only RoomServerConnectionTaken.
                if (Context)
                    Context->Leave(nullptr, nullptr, nullptr);
                ReportPluginFailure(OnFailure, NolvaPluginError::RoomServerConnectionTaken);
            }
            // Comes last, so that an unregistered connection is still held when Leave is called on
            // its context. Erasing an id that was never stored does nothing.
            Self->UnregisteredJoinConnections.erase(JoinId);
        },
        [Self, JoinId, OnFailure](network::ContextualFailureEventArgs<network::MasterServerConnection> Args)
        {
            if (!IsLive(Self))
                return;
            // A join can fail after its connection was put aside, so the entry is dropped here as
            // well; otherwise it would stay in the map.
            Self->UnregisteredJoinConnections.erase(JoinId);
            ReportKitFailure(OnFailure, Args);
        },
        nullptr, nullptr);
}
