/*
 * Ties a room client, a replica client and a clock client to one server connection, and keeps that
 * connection's routing listeners pointed at them while a room is known. Room created and joined
 * events lead through LearnRoom to RegisterRouting; deleted, left and kicked ones lead through
 * EndRoom to Invalidate, which undoes the routing, clears the network objects and tells the
 * listeners. m_roomId is the current room and m_routedRoomId the one registered, with -1 meaning
 * none. The request methods wrap the caller's callbacks and forward to the room client.
 */
#include "client/ingame/network/RoomContext.h"

#include "client/core/error/ErrorFormatterList.h"
#include "client/ingame/network/NetworkLog.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/match/room/model/MatchRoom.h"
#include "client/match/room/model/MatchRoomMember.h"

#include <utility>

namespace nolva::client::ingame::network
{

namespace
{

using core::error::ErrorCategory;

// The room client's typed success callback: the DEBUG line, then the caller's callback with a new record.
template <class Args>
auto MakeSuccess(const char* successText, RoomContext::SuccessCallback<Args> onSuccess)
{
    // The generic parameter takes whatever result a request delivers and ignores it, so the record
    // handed on carries nothing from the answer. No context is captured, so unlike the failure
    // path this does not depend on the context still existing.
    return [successText, onSuccess = std::move(onSuccess)](auto)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), successText);
        if (onSuccess)
        {
            onSuccess(Args());
        }
    };
}

// Reduces a failure to its error code. A result without a message becomes code 0, which is then
// logged and reported like other codes.
core::request::FailureCallback ToRequestFailure(std::function<void(std::int32_t)> fail)
{
    return [fail = std::move(fail)](core::request::FailureResult result)
    { fail(result.message != nullptr ? result.message->GetErrorCode() : 0); };
}

} // namespace

RoomContext::RoomContext(const std::shared_ptr<RoomServerConnection>& connection, bool deferInstantiation)
    : m_serverConnection(connection)
{
    // The connection must not be null, as its clock, channel and dispatcher are read at once. The
    // three clients share the channel and dispatcher, and are initialized before the managers
    // built on them.
    m_roomClient = std::make_shared<match::CustomizableMatchRoomClient>();
    m_replicaClient = replica::DefaultReplicaClient::Make();
    m_clockClient = std::make_shared<core::time::SyncTimeClient>(connection->GetClock());
    m_roomClient->Initialize(connection->GetChannel(), connection->GetRequestDispatcher());
    m_replicaClient->Initialize(connection->GetChannel(), connection->GetRequestDispatcher());
    m_clockClient->Initialize(connection->GetChannel(), connection->GetRequestDispatcher());
    m_networkObjectManager =
        std::make_shared<object::NetworkObjectManager>(m_roomClient, m_replicaClient, deferInstantiation);
    m_rpcManager = std::make_shared<rpc::RpcManager>(m_roomClient, m_networkObjectManager);
    m_replicaClient->SetRoomClient(m_roomClient);

    // The handlers capture a bare this, so their ids are kept for the destructor to remove; a room
    // client that outlived the context would otherwise call into freed memory.
    m_roomCreatedHandler = m_roomClient->AddRoomCreatedHandler([this](client::room::RoomCreatedEventArgs args)
                                                               { LearnRoom(args.room); });
    m_roomDeletedHandler =
        m_roomClient->AddRoomDeletedHandler([this](client::room::RoomDeletedEventArgs) { EndRoom(); });
    m_roomJoinedHandler = m_roomClient->AddRoomJoinedHandler([this](client::room::RoomJoinedEventArgs args)
                                                             { LearnRoom(args.room); });
    m_roomLeftHandler =
        m_roomClient->AddRoomLeftHandler([this](client::room::RoomLeftEventArgs) { EndRoom(); });
    m_roomDeleteNotificationHandler = m_roomClient->AddRoomDeleteNotificationHandler(
        [this](core::NotificationEventArgs<std::shared_ptr<client::room::message::RoomDeleteNotification>>)
        { EndRoom(); });
    m_kickNotificationHandler = m_roomClient->AddMatchRoomKickNotificationHandler(
        [this](core::NotificationEventArgs<std::shared_ptr<match::room::message::MatchRoomKickNotification>>)
        { EndRoom(); });
}

// Takes the routing down without going through Invalidate, so releasing a context raises no
// invalidate event.
RoomContext::~RoomContext()
{
    m_roomClient->RemoveRoomCreatedHandler(m_roomCreatedHandler);
    m_roomClient->RemoveRoomDeletedHandler(m_roomDeletedHandler);
    m_roomClient->RemoveRoomJoinedHandler(m_roomJoinedHandler);
    m_roomClient->RemoveRoomLeftHandler(m_roomLeftHandler);
    m_roomClient->RemoveRoomDeleteNotificationHandler(m_roomDeleteNotificationHandler);
    m_roomClient->RemoveMatchRoomKickNotificationHandler(m_kickNotificationHandler);
    m_replicaClient->ResetRoomClient();
    UnregisterRouting();
}

// Serves created and joined rooms alike. A null room leaves the current room and its routing as
// they were.
void RoomContext::LearnRoom(const std::shared_ptr<client::room::model::Room>& room)
{
    if (room == nullptr)
    {
        return;
    }
    m_roomId = room->GetPrimaryKey();
    RegisterRouting();
}

void RoomContext::EndRoom()
{
    // The server's delete raises both the delete notification and the room-deleted event.
    if (m_roomId != -1)
    {
        // Sets m_roomId to -1, so the second of two end events for one room stops at the check
        // above and listeners hear of it once.
        Invalidate();
    }
}

void RoomContext::RegisterRouting()
{
    const std::shared_ptr<RoomServerConnection> connection = m_serverConnection.lock();
    if (connection == nullptr || m_roomId == -1)
    {
        return;
    }
    // A second room without an invalidate between: the first room's routing would stay pointing here.
    UnregisterRouting();
    // The room id is the key in all three listeners, and UnregisterRouting has to mirror whatever
    // is registered here.
    connection->GetRoutingMatchRoomNotificationListener().Register(
        m_roomId, m_roomClient->GetMatchRoomNotificationListener());
    RoutingReplicaNotificationListener& replicas = connection->GetRoutingReplicaNotificationListener();
    replicas.Register(m_roomId, m_replicaClient->GetNotificationListener());
    connection->GetRoutingRoomNotificationListener().Register(m_roomId,
                                                              m_roomClient->GetNotificationListener());
    // These ids belong to handlers on m_replicaClient, not on the routing listener, so they are
    // removed from the client.
    m_replicaCreatedHandler = replicas.SubscribeReplicaCreated(m_replicaClient);
    m_replicaDeletedHandler = replicas.SubscribeReplicaDeleted(m_replicaClient);
    // Remembers the id actually registered, because m_roomId changes first: with room 7 routed and
    // room 9 learned, m_roomId is already 9 when UnregisterRouting runs, and it still removes 7.
    m_routedRoomId = m_roomId;
}

// Does nothing when no room is routed, so the destructor can call it after an Invalidate without
// removing twice.
void RoomContext::UnregisterRouting()
{
    const std::shared_ptr<RoomServerConnection> connection = m_serverConnection.lock();
    if (connection == nullptr || m_routedRoomId == -1)
    {
        return;
    }
    connection->GetRoutingMatchRoomNotificationListener().Unregister(m_routedRoomId);
    connection->GetRoutingReplicaNotificationListener().Unregister(m_routedRoomId);
    connection->GetRoutingRoomNotificationListener().Unregister(m_routedRoomId);
    m_replicaClient->RemoveReplicaCreatedHandler(m_replicaCreatedHandler);
    m_replicaClient->RemoveReplicaDeletedHandler(m_replicaDeletedHandler);
    m_routedRoomId = -1;
}

// Has no check for a current room: called directly with none, it still clears the objects and
// raises the event. The room client's handlers stay attached, so the context can learn another
// room afterwards.
void RoomContext::Invalidate()
{
    // An invalidate listener, or engine code reached from Clear, may release the last owner.
    const std::shared_ptr<RoomContext> self = weak_from_this().lock();
    UnregisterRouting();
    // Reset before Clear and the event, so that an EndRoom reached from either one returns at once
    // instead of invalidating again.
    m_roomId = -1;
    if (m_networkObjectManager != nullptr)
    {
        m_networkObjectManager->Clear();
    }
    // Comes last, so listeners find the context already unrouted, without a room id and with its
    // object manager cleared.
    m_invalidateEvent.Invoke(RoomContextInvalidateEventArgs{weak_from_this()});
}

void RoomContext::Update()
{
    // Either step may reach code that releases the last owner.
    const std::shared_ptr<RoomContext> self = weak_from_this().lock();
    UpdateHeld();
}

// Relies on Update to hold the context across both steps. The clock goes first, so owned objects
// are synced after this round's clock step.
void RoomContext::UpdateHeld()
{
    if (m_clockClient != nullptr)
    {
        m_clockClient->Update();
    }
    if (m_networkObjectManager != nullptr)
    {
        m_networkObjectManager->SyncOwnedObjects();
    }
}

// Worked out afresh on each call from the room client's current data. If the room data, the room,
// the member or either uid is missing the result is false, so false can mean "not known" as well
// as "not the owner".
bool RoomContext::IsRoomOwner() const
{
    const std::shared_ptr<match::MatchRoomData> data = m_roomClient->GetMatchRoomData();
    if (data == nullptr)
    {
        return false;
    }
    const std::shared_ptr<match::room::model::MatchRoom> room = data->GetMatchRoom();
    const std::shared_ptr<match::room::model::MatchRoomMember> member = data->GetJoinedMatchRoomMember();
    if (room == nullptr || member == nullptr || room->m_ownerUid == nullptr || member->m_uid == nullptr)
    {
        return false;
    }
    // Compares by value, since the two uids may be different objects.
    return room->m_ownerUid->Compare(*member->m_uid) == 0;
}

RoomContext::HandlerId RoomContext::AddInvalidateListener(InvalidateCallback callback)
{
    return m_invalidateEvent.Add(std::move(callback));
}

void RoomContext::RemoveInvalidateListener(HandlerId id) { m_invalidateEvent.Remove(id); }

std::shared_ptr<match::MatchRoomData> RoomContext::GetRoom() const
{
    return m_roomClient->GetMatchRoomData();
}

// Builds the failure path of the request methods: a log line, then the caller's callback. Once the
// context is gone, Drop neither logs nor calls back, while Report does both and passes a null
// context, which the callback must expect. failedText is kept as a bare pointer and must outlive
// the request, as the string literals passed here do.
std::function<void(std::int32_t)> RoomContext::MakeFailure(const char* failedText, WhenGone whenGone,
                                                           FailureCallback onFailure)
{
    // Weak, so a pending request does not keep the context alive. shared_from_this throws
    // std::bad_weak_ptr when no shared pointer owns the context, so the request methods need one
    // that does.
    std::weak_ptr<RoomContext> weakSelf = shared_from_this();
    return [weakSelf, failedText, whenGone, onFailure = std::move(onFailure)](std::int32_t code)
    {
        const std::shared_ptr<RoomContext> self = weakSelf.lock();
        if (self == nullptr && whenGone == WhenGone::Drop)
        {
            return;
        }
        NOLVA_LOG_WARN(NetworkLogger(), failedText << core::error::GetErrorCodeName(code));
        if (onFailure)
        {
            onFailure(ContextualFailureEventArgs<RoomContext>(self, code, ErrorCategory::Client));
        }
    };
}

void RoomContext::SetRoom(core::util::PropertyMap properties, SuccessCallback<RoomSetEventArgs> onSuccess,
                          FailureCallback onFailure, Timeout timeout)
{
    auto fail = MakeFailure("SetRoom failed. error = ", WhenGone::Report, std::move(onFailure));
    m_roomClient->SetRoom(std::move(properties), MakeSuccess("SetRoom success.", std::move(onSuccess)),
                          ToRequestFailure(std::move(fail)), std::move(timeout));
}

void RoomContext::SetRoomMember(core::util::PropertyMap properties,
                                SuccessCallback<RoomMemberSetEventArgs> onSuccess, FailureCallback onFailure,
                                Timeout timeout)
{
    auto fail = MakeFailure("SetRoomMember failed. error = ", WhenGone::Report, std::move(onFailure));
    m_roomClient->SetRoomMember(std::move(properties),
                                MakeSuccess("SetRoomMember success.", std::move(onSuccess)),
                                ToRequestFailure(std::move(fail)), std::move(timeout));
}

// The success callback does not touch m_roomId or the routing; that is left to the room-deleted
// event, which reaches EndRoom.
void RoomContext::DeleteRoom(SuccessCallback<RoomDeleteEventArgs> onSuccess, FailureCallback onFailure,
                             Timeout timeout)
{
    auto fail = MakeFailure("DeleteRoom failed. error = ", WhenGone::Report, std::move(onFailure));
    m_roomClient->DeleteRoom(MakeSuccess("DeleteRoom success.", std::move(onSuccess)),
                             ToRequestFailure(std::move(fail)), std::move(timeout));
}

// As with DeleteRoom, the cleanup hangs on the room client's event, here the room-left one, not on
// this request's callback.
void RoomContext::Leave(SuccessCallback<RoomLeaveEventArgs> onSuccess, FailureCallback onFailure,
                        Timeout timeout)
{
    auto fail = MakeFailure("Leave failed. error = ", WhenGone::Report, std::move(onFailure));
    m_roomClient->LeaveRoom(MakeSuccess("Leave success.", std::move(onSuccess)),
                            ToRequestFailure(std::move(fail)), std::move(timeout));
}

void RoomContext::KickRoomMember(std::shared_ptr<net::object::Object> uid,
                                 SuccessCallback<RoomMemberKickEventArgs> onSuccess,
                                 FailureCallback onFailure, Timeout timeout)
{
    auto fail = MakeFailure("KickRoomMember failed. error = ", WhenGone::Drop, std::move(onFailure));
    // The uid arrives as a plain Object, so its class is checked here. Null or another class fails
    // with kIncorrectMessageType before any request is made, and onFailure then runs inside this
    // call.
    std::shared_ptr<core::UID> memberUid = std::dynamic_pointer_cast<core::UID>(uid);
    if (memberUid == nullptr)
    {
        fail(kIncorrectMessageType);
        return;
    }
    m_roomClient->KickMember(std::move(memberUid),
                             MakeSuccess("KickRoomMember success.", std::move(onSuccess)),
                             ToRequestFailure(std::move(fail)), std::move(timeout));
}

// The relays and the kick use Drop, unlike the room changes, so onFailure does not run if the
// context is released before the failure arrives.
void RoomContext::SendRoomRelay(bool reliable, std::shared_ptr<net::object::Object> message,
                                SuccessCallback<RoomRelayEventArgs> onSuccess, FailureCallback onFailure,
                                Timeout timeout)
{
    auto fail = MakeFailure("SendRoomRelay failed. error = ", WhenGone::Drop, std::move(onFailure));
    m_roomClient->SendRoomRelay(reliable, std::move(message),
                                MakeSuccess("SendRoomRelay success.", std::move(onSuccess)),
                                ToRequestFailure(std::move(fail)), std::move(timeout));
}

void RoomContext::SendRoomDirectRelay(bool reliable, std::shared_ptr<core::UID> target,
                                      std::shared_ptr<net::object::Object> message,
                                      SuccessCallback<RoomDirectRelayEventArgs> onSuccess,
                                      FailureCallback onFailure, Timeout timeout)
{
    auto fail = MakeFailure("SendRoomDirectRelay failed. error = ", WhenGone::Drop, std::move(onFailure));
    m_roomClient->SendRoomDirectRelay(reliable, std::move(target), std::move(message),
                                      MakeSuccess("SendRoomDirectRelay success.", std::move(onSuccess)),
                                      ToRequestFailure(std::move(fail)), std::move(timeout));
}

void RoomContext::SendRoomRelayCulled(bool reliable, std::shared_ptr<net::object::Object> message,
                                      std::int32_t cullingMode, SuccessCallback<RoomRelayEventArgs> onSuccess,
                                      FailureCallback onFailure, Timeout timeout)
{
    auto fail = MakeFailure("SendRoomRelayCulled failed. error = ", WhenGone::Drop, std::move(onFailure));
    m_roomClient->SendRoomRelayCulled(reliable, std::move(message), cullingMode,
                                      MakeSuccess("SendRoomRelayCulled success.", std::move(onSuccess)),
                                      ToRequestFailure(std::move(fail)), std::move(timeout));
}

void RoomContext::SendRoomDirectRelayCulled(bool reliable, std::shared_ptr<core::UID> target,
                                            std::shared_ptr<net::object::Object> message,
                                            std::int32_t cullingMode,
                                            SuccessCallback<RoomDirectRelayEventArgs> onSuccess,
                                            FailureCallback onFailure, Timeout timeout)
{
    auto fail =
        MakeFailure("SendRoomDirectRelayCulled failed. error = ", WhenGone::Drop, std::move(onFailure));
    // Here cullingMode goes before the message, while SendRoomRelayCulled passes it after.
    m_roomClient->SendRoomDirectRelayCulled(
        reliable, std::move(target), cullingMode, std::move(message),
        MakeSuccess("SendRoomDirectRelayCulled success.", std::move(onSuccess)),
        ToRequestFailure(std::move(fail)), std::move(timeout));
}

} // namespace nolva::client::ingame::network
