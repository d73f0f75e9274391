// The client side of one joined room on one room server: its room, replica and clock clients, its
// networked objects and remote procedure calls, the routing that hands the server's notifications for the
// room to them, and the operations on the room (set, leave, delete, kick, relays).
#pragma once

#include "client/core/error/StandardErrorCode.h"
#include "client/core/request/RequestTimeout.h"
#include "client/core/time/SyncTimeClient.h"
#include "client/core/util/DelegateList.h"
#include "client/core/util/PropertyMap.h"
#include "client/ingame/network/FailureEventArgs.h"
#include "client/ingame/network/RoomContextEventArgs.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/MatchRoomData.h"
#include "client/replica/ReplicaClient.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nolva::client::ingame::object
{
class NetworkObjectManager;
}
namespace nolva::client::ingame::rpc
{
class RpcManager;
}

namespace nolva::client::ingame::network
{

class RoomServerConnection;

// Made only by the room-server connection, through a shared pointer. The room id is learned from the room
// client's created and joined events and then the context's three listeners are registered under it with
// the connection's routing listeners; a second created or joined event first takes back the routing of the
// room before. Invalidate (own leave or delete, the server's delete, a kick, the channel's close) takes the
// routing back, sets the room id to -1, clears the networked objects and raises the invalidate event, also
// when there was no room; the room client's events invalidate only a context that is in a room, so one
// end of a room raises the event once. The connection is held weakly; when it is gone routing is left alone
// and the replica handlers on the replica client reach the gone connection's routing only through a weak
// reference. Game thread only; an invalidate listener or an operation's callback may release the context.
class RoomContext : public std::enable_shared_from_this<RoomContext>
{
public:
    using FailureCallback = std::function<void(ContextualFailureEventArgs<RoomContext>)>;
    using InvalidateCallback = std::function<void(RoomContextInvalidateEventArgs)>;
    using HandlerId = core::util::DelegateList<>::HandlerId;
    using Timeout = core::request::RequestTimeout;
    template <class Args>
    using SuccessCallback = std::function<void(Args)>;

    // The failure code of a kick whose uid argument is not a uid; nothing is sent.
    static constexpr std::int32_t kIncorrectMessageType = core::error::IncorrectMessageType;

    // The clients share the connection's channel and request dispatcher; the clock client reads the
    // connection's clock.
    RoomContext(const std::shared_ptr<RoomServerConnection>& connection, bool deferInstantiation);
    virtual ~RoomContext();
    RoomContext(const RoomContext&) = delete;
    RoomContext& operator=(const RoomContext&) = delete;

    // The room's owner uid compares equal to the own member's uid; false while either is missing.
    bool IsRoomOwner() const;
    void Invalidate();
    // Clock sync when due, then the owned objects' changed properties. Runs also while there is no room.
    void Update();

    HandlerId AddInvalidateListener(InvalidateCallback callback);
    void RemoveInvalidateListener(HandlerId id);

    std::int64_t GetRoomId() const { return m_roomId; }
    std::weak_ptr<RoomServerConnection> GetServerConnection() const { return m_serverConnection; }
    std::shared_ptr<match::CustomizableMatchRoomClient> GetRoomClient() const { return m_roomClient; }
    std::shared_ptr<replica::ReplicaClient> GetReplicaClient() const { return m_replicaClient; }
    std::shared_ptr<object::NetworkObjectManager> GetNetworkObjectManager() const
    {
        return m_networkObjectManager;
    }
    std::shared_ptr<rpc::RpcManager> GetRpcManager() const { return m_rpcManager; }
    std::shared_ptr<core::time::SyncTimeClient> GetSyncTimeClient() const { return m_clockClient; }
    // The current room, the own member and the member map.
    std::shared_ptr<match::MatchRoomData> GetRoom() const;

    // Room operations. Every failure (the server's, the room client's 5001 outside a room, a time-out)
    // logs a WARN line with the code's name and reaches the failure callback with category client; a
    // failure of a kick or relay that arrives after the context is gone is dropped without a line. Any
    // callback may be empty.
    void SetRoom(core::util::PropertyMap properties, SuccessCallback<RoomSetEventArgs> onSuccess,
                 FailureCallback onFailure, Timeout timeout);
    void SetRoomMember(core::util::PropertyMap properties, SuccessCallback<RoomMemberSetEventArgs> onSuccess,
                       FailureCallback onFailure, Timeout timeout);
    void DeleteRoom(SuccessCallback<RoomDeleteEventArgs> onSuccess, FailureCallback onFailure,
                    Timeout timeout);
    void Leave(SuccessCallback<RoomLeaveEventArgs> onSuccess, FailureCallback onFailure, Timeout timeout);
    // A uid argument that is not a core::UID fails at once with 8, before the call returns.
    void KickRoomMember(std::shared_ptr<net::object::Object> uid,
                        SuccessCallback<RoomMemberKickEventArgs> onSuccess, FailureCallback onFailure,
                        Timeout timeout);
    void SendRoomRelay(bool reliable, std::shared_ptr<net::object::Object> message,
                       SuccessCallback<RoomRelayEventArgs> onSuccess, FailureCallback onFailure,
                       Timeout timeout);
    void SendRoomDirectRelay(bool reliable, std::shared_ptr<core::UID> target,
                             std::shared_ptr<net::object::Object> message,
                             SuccessCallback<RoomDirectRelayEventArgs> onSuccess, FailureCallback onFailure,
                             Timeout timeout);
    void SendRoomRelayCulled(bool reliable, std::shared_ptr<net::object::Object> message,
                             std::int32_t cullingMode, SuccessCallback<RoomRelayEventArgs> onSuccess,
                             FailureCallback onFailure, Timeout timeout);
    void SendRoomDirectRelayCulled(bool reliable, std::shared_ptr<core::UID> target,
                                   std::shared_ptr<net::object::Object> message, std::int32_t cullingMode,
                                   SuccessCallback<RoomDirectRelayEventArgs> onSuccess,
                                   FailureCallback onFailure, Timeout timeout);

private:
    // The connection's walk over its contexts holds each one while it updates it, so it skips the
    // self-hold of Update (a locked compare-exchange per context on every poll).
    friend class RoomServerConnection;
    void UpdateHeld();

    // Whether a failure after the context is gone is still logged and reported.
    enum class WhenGone
    {
        Report,
        Drop
    };
    std::function<void(std::int32_t)> MakeFailure(const char* failedText, WhenGone whenGone,
                                                  FailureCallback onFailure);

    void RegisterRouting();
    void UnregisterRouting();
    void LearnRoom(const std::shared_ptr<client::room::model::Room>& room);
    // The room ended (left, deleted, kicked): Invalidate once, however many of those events report it.
    void EndRoom();

    core::util::DelegateList<RoomContextInvalidateEventArgs> m_invalidateEvent;
    std::int64_t m_roomId = -1;
    std::weak_ptr<RoomServerConnection> m_serverConnection;
    std::shared_ptr<core::time::SyncTimeClient> m_clockClient;
    std::shared_ptr<match::CustomizableMatchRoomClient> m_roomClient;
    std::shared_ptr<replica::ReplicaClient> m_replicaClient;
    std::shared_ptr<rpc::RpcManager> m_rpcManager;
    std::shared_ptr<object::NetworkObjectManager> m_networkObjectManager;
    HandlerId m_roomJoinedHandler = 0;
    HandlerId m_roomCreatedHandler = 0;
    HandlerId m_roomDeletedHandler = 0;
    HandlerId m_roomLeftHandler = 0;
    HandlerId m_roomDeleteNotificationHandler = 0;
    HandlerId m_kickNotificationHandler = 0;
    HandlerId m_replicaCreatedHandler = 0;
    HandlerId m_replicaDeletedHandler = 0;
    // The room id the routing is registered under, -1 when none: what UnregisterRouting takes back.
    std::int64_t m_routedRoomId = -1;
};

} // namespace nolva::client::ingame::network
