/*
 * Turns the answers and notifications of the replica service into changes of one store and into
 * events. Each request method hands SendRequest a step that calls the matching response handler;
 * notifications arrive through a separate listener object, which relays them while its back
 * pointer is set. Both paths meet in the store, which may be replaced or null and is therefore
 * checked before use. Whether an event comes before or after the store change differs from path to
 * path, and a handler that looks the replica up depends on that order. Room events end in one walk
 * that removes a room's replicas.
 */
#include "client/replica/ReplicaClient.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/replica/error/ReplicaErrorCode.h"
#include "client/room/error/RoomErrorCode.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"

#include <utility>
#include <vector>

namespace nolva::client::replica
{

using core::request::FailureCallback;
using core::request::FailureResult;
using core::request::RequestResult;
using core::request::RequestTimeout;
using net::message::MessageChannel;

namespace
{

const std::shared_ptr<net::logging::Logger>& GetLogger()
{
    // Created on the first call and kept for the process; later clients share the same logger.
    static const std::shared_ptr<net::logging::Logger> logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.replica");
    return logger;
}

} // namespace

// The base is built before the members, so the clearing callback is only stored at that point: it
// captures this and reads m_replicaData, which does not exist until the base is complete.
ReplicaClient::ReplicaClient(const net::object::MetaClass* modelClass,
                             std::shared_ptr<ReplicaData> replicaData)
    : ListeningCRUDClient(modelClass, {"ReplicaClient", "replica", GetLogger()}, [this] { ClearReplicas(); }),
      m_replicaData(std::move(replicaData)),
      m_notificationListener(std::make_shared<DefaultReplicaNotificationListener>(this))
{
    DeclareNotificationListener(m_notificationListener);
}

ReplicaClient::ReplicaClient(const net::object::MetaClass* modelClass)
    : ReplicaClient(modelClass, std::make_shared<DefaultReplicaData>())
{
}

ReplicaClient::~ReplicaClient()
{
    // Someone else may still hold the listener (the in-game routing).
    m_notificationListener->ClearClient();
    // The room client's handlers capture a raw this, so they must be gone before this object is; a
    // room event would otherwise call into a destroyed client.
    ResetRoomClient();
}

std::shared_ptr<ReplicaNotificationListener> ReplicaClient::GetNotificationListener() const
{
    return m_notificationListener;
}

std::shared_ptr<ReplicaData> ReplicaClient::GetReplicaData() const { return m_replicaData; }

// Null is accepted: server notifications then still raise their events, but nothing is kept, and
// leaving a room announces nothing because there is no store to walk.
void ReplicaClient::SetReplicaData(std::shared_ptr<ReplicaData> replicaData)
{
    m_replicaData = std::move(replicaData);
}

void ReplicaClient::OnCreateResponse(RequestResult<std::shared_ptr<core::message::CreateResponse>> result)
{
    if (result.message == nullptr)
    {
        return;
    }
    // Only m_model is read, which the create response base holds: the same answer read as the replica one.
    auto asReplica = std::make_shared<message::ReplicaCreateResponse>();
    asReplica->m_model = result.message->m_model;
    // Passes through the virtual replica handler, so generic and typed creates share one path and
    // an override of that handler sees both.
    OnReplicaCreateResponse(RequestResult<std::shared_ptr<message::ReplicaCreateResponse>>(
        std::move(result.channel), std::move(result.request), std::move(asReplica)));
}

void ReplicaClient::OnReplicaCreateResponse(
    RequestResult<std::shared_ptr<message::ReplicaCreateResponse>> result)
{
    if (result.message == nullptr)
    {
        return;
    }
    // The cast gives null for a missing model as well as for a model of another class, so one
    // check covers both.
    auto replica = std::dynamic_pointer_cast<model::Replica>(result.message->m_model);
    if (replica == nullptr)
    {
        return;
    }
    // A created handler that looks the id up in the store does not find this replica yet; it gets
    // what it needs from the two ids passed.
    m_replicaCreated.Invoke(replica->m_primaryKey, replica->m_roomId);
    if (m_replicaData != nullptr)
    {
        m_replicaData->Put(replica->m_primaryKey, replica);
    }
}

// Changes the stored replica in place, so holders of the same pointer see the new values.
// Properties the set does not name keep their value, and an unknown replica id is ignored rather
// than created.
void ReplicaClient::MergeInto(std::int64_t replicaId, const model::NumberedPropertyMap& properties)
{
    if (m_replicaData == nullptr)
    {
        return;
    }
    const std::shared_ptr<model::Replica> replica = m_replicaData->Find(replicaId);
    if (replica == nullptr)
    {
        return;
    }
    // Both maps are in key order, so one walk along the stored map meets every key of the set: the
    // stored entry is assigned where it exists and a new one goes in before the first larger key.
    model::NumberedPropertyMap& stored = replica->m_properties;
    // With stored keys 1, 4, 7 and a set of 4, 5: key 4 is found and assigned and the walk steps
    // to 7; key 5 stops at 7, is inserted before it, and the walk steps to 7 again. The result is
    // 1, 4, 5, 7.
    auto at = stored.begin();
    for (const auto& [key, value] : properties)
    {
        at = model::SeekKey(stored, at, key);
        if (at != stored.end() && at->first == key)
        {
            at->second = value;
        }
        else
        {
            at = stored.emplace_hint(at, key, value);
        }
        // Both branches leave the iterator on a real entry, so this step never moves past the end.
        // The next key of the set is larger, so the entry just handled need not be visited again.
        ++at;
    }
}

// The values come from the request that was sent, not from the answer. The store therefore changes
// only once the server has answered, and sending a set alone alters nothing locally.
void ReplicaClient::OnSetResponse(RequestResult<std::shared_ptr<core::message::SetResponse>> result)
{
    const auto sent = std::dynamic_pointer_cast<message::ReplicaSetMessage>(result.request);
    if (sent != nullptr)
    {
        MergeInto(sent->m_primaryKey, sent->m_properties);
    }
}

// Replaces whole replicas, unlike the property merge of a single set, and raises no event.
void ReplicaClient::OnSetByResponse(RequestResult<std::shared_ptr<core::message::SetByResponse>> result)
{
    if (result.message == nullptr || m_replicaData == nullptr)
    {
        return;
    }
    for (const auto& object : result.message->m_models.m_value)
    {
        if (auto replica = std::dynamic_pointer_cast<model::Replica>(object))
        {
            // The id is read first because argument evaluation order is unspecified: with both in
            // one call, the pointer could be moved from before its key is read.
            const std::int64_t id = replica->m_primaryKey;
            m_replicaData->Put(id, std::move(replica));
        }
    }
}

void ReplicaClient::OnDeleteResponse(RequestResult<std::shared_ptr<core::message::DeleteResponse>> result)
{
    if (result.message == nullptr)
    {
        return;
    }
    const std::int64_t id = result.message->m_primaryKey;
    // Raised while the replica is still stored, so a handler can look up what is about to go.
    m_replicaDeleted.Invoke(id);
    if (m_replicaData != nullptr)
    {
        m_replicaData->Remove(id);
    }
}

// Handles refusals after which the replica no longer concerns this client. Other error codes leave
// it stored, and no deleted event is raised in either case.
void ReplicaClient::OnDeleteFailure(FailureResult result)
{
    if (result.message == nullptr || m_replicaData == nullptr)
    {
        return;
    }
    const std::int32_t code = result.message->GetErrorCode();
    // The replica service and the room service each have their own code for a caller outside the
    // room, so both are compared.
    const bool goneForUs = code == static_cast<std::int32_t>(error::ReplicaErrorCode::NotRoomMember) ||
                           code == static_cast<std::int32_t>(room::error::RoomErrorCode::NotRoomMember) ||
                           code == static_cast<std::int32_t>(room::error::RoomErrorCode::RoomNotFound);
    // The id to remove is taken from the request; a request of another type gives null and removes
    // nothing.
    const auto sent = std::dynamic_pointer_cast<core::message::DeleteMessage>(result.request);
    if (goneForUs && sent != nullptr)
    {
        m_replicaData->Remove(sent->m_primaryKey);
    }
}

// Bulk deletion only updates the store: the deleted event belongs to the single delete.
void ReplicaClient::OnDeleteByResponse(RequestResult<std::shared_ptr<core::message::DeleteByResponse>> result)
{
    if (result.message == nullptr || m_replicaData == nullptr)
    {
        return;
    }
    for (const long long id : result.message->m_primaryKeys)
    {
        m_replicaData->Remove(id);
    }
}

void ReplicaClient::Create(std::shared_ptr<core::message::CreateMessage> message,
                           TypedCallback<core::message::CreateResponse> onSuccess, FailureCallback onFailure,
                           RequestTimeout timeout)
{
    // The lambda is the client's own step and is passed apart from the caller's onSuccess. The
    // nullptr is the place for an own failure step, which only Delete fills.
    SendRequest<core::message::CreateResponse>(
        true, std::move(message),
        [this](RequestResult<std::shared_ptr<core::message::CreateResponse>> r)
        { OnCreateResponse(std::move(r)); },
        std::move(onSuccess), nullptr, std::move(onFailure), std::move(timeout));
}

// Asks for the replica answer type directly, so the answer reaches the replica handler without the
// rewrapping that a generic create goes through.
void ReplicaClient::CreateReplica(std::shared_ptr<message::ReplicaCreateMessage> message,
                                  TypedCallback<message::ReplicaCreateResponse> onSuccess,
                                  FailureCallback onFailure, RequestTimeout timeout)
{
    SendRequest<message::ReplicaCreateResponse>(
        true, std::move(message),
        [this](RequestResult<std::shared_ptr<message::ReplicaCreateResponse>> r)
        { OnReplicaCreateResponse(std::move(r)); },
        std::move(onSuccess), nullptr, std::move(onFailure), std::move(timeout));
}

void ReplicaClient::Set(std::shared_ptr<core::message::SetMessage> message,
                        TypedCallback<core::message::SetResponse> onSuccess, FailureCallback onFailure,
                        RequestTimeout timeout)
{
    SendRequest<core::message::SetResponse>(
        true, std::move(message),
        [this](RequestResult<std::shared_ptr<core::message::SetResponse>> r) { OnSetResponse(std::move(r)); },
        std::move(onSuccess), nullptr, std::move(onFailure), std::move(timeout));
}

// Shares OnSetResponse with the generic Set; the message type taken here is the one whose
// properties that handler can merge into the store.
void ReplicaClient::SetReplica(std::shared_ptr<message::ReplicaSetMessage> message,
                               TypedCallback<core::message::SetResponse> onSuccess, FailureCallback onFailure,
                               RequestTimeout timeout)
{
    SendRequest<core::message::SetResponse>(
        true, std::move(message),
        [this](RequestResult<std::shared_ptr<core::message::SetResponse>> r) { OnSetResponse(std::move(r)); },
        std::move(onSuccess), nullptr, std::move(onFailure), std::move(timeout));
}

void ReplicaClient::Delete(std::shared_ptr<core::message::DeleteMessage> message,
                           TypedCallback<core::message::DeleteResponse> onSuccess, FailureCallback onFailure,
                           RequestTimeout timeout)
{
    // A failed delete can still change the store, so this request passes an own failure step
    // beside the caller's onFailure.
    SendRequest<core::message::DeleteResponse>(
        true, std::move(message),
        [this](RequestResult<std::shared_ptr<core::message::DeleteResponse>> r)
        { OnDeleteResponse(std::move(r)); },
        std::move(onSuccess), [this](FailureResult r) { OnDeleteFailure(std::move(r)); },
        std::move(onFailure), std::move(timeout));
}

void ReplicaClient::OnReplicaCreateNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<message::ReplicaCreateNotification> notification)
{
    if (notification == nullptr || notification->m_replica == nullptr)
    {
        return;
    }
    if (m_replicaData != nullptr)
    {
        // Stored before the event, so a handler of the create notification can already find the
        // replica, unlike a handler of the created event for this client's own request.
        m_replicaData->Put(notification->m_replica->m_primaryKey, notification->m_replica);
    }
    m_createNotification.Invoke({std::move(channel), std::move(notification)});
}

void ReplicaClient::OnReplicaSetNotification(std::shared_ptr<MessageChannel> channel,
                                             std::shared_ptr<message::ReplicaSetNotification> notification)
{
    if (notification == nullptr)
    {
        return;
    }
    MergeInto(notification->m_replicaId, notification->m_properties);
    // The notification is moved away last, after the merge has read its id and properties. The
    // event is raised even when the replica is not stored.
    m_setNotification.Invoke({std::move(channel), std::move(notification)});
}

void ReplicaClient::OnReplicaChangeOwnerNotification(
    std::shared_ptr<MessageChannel> channel,
    std::shared_ptr<message::ReplicaChangeOwnerNotification> notification)
{
    if (notification == nullptr)
    {
        return;
    }
    if (m_replicaData != nullptr)
    {
        // Only the owner of the stored object is changed, without a new Put. An id that is not
        // stored skips this, and the event below still goes out.
        if (const auto replica = m_replicaData->Find(notification->m_replicaId))
        {
            replica->m_ownerUid = notification->m_ownerUid;
        }
    }
    m_changeOwnerNotification.Invoke({std::move(channel), std::move(notification)});
}

void ReplicaClient::OnReplicaDeleteNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<message::ReplicaDeleteNotification> notification)
{
    if (notification == nullptr)
    {
        return;
    }
    if (m_replicaData != nullptr)
    {
        // Removed before the event, so handlers no longer find the replica. The local
        // notifications of RemoveRoomReplicas work the other way round and leave it stored until
        // the handlers return.
        m_replicaData->Remove(notification->m_replicaId);
    }
    m_deleteNotification.Invoke({std::move(channel), std::move(notification)});
}

void ReplicaClient::ClearReplicas()
{
    if (m_replicaData != nullptr)
    {
        m_replicaData->Clear();
    }
}

// Null only unbinds. The room client is held weakly, so binding does not keep it alive, and
// whoever owns it decides how long its events arrive.
void ReplicaClient::SetRoomClient(const std::shared_ptr<room::RoomClient>& roomClient)
{
    ResetRoomClient();
    m_roomClient = roomClient;
    if (roomClient == nullptr)
    {
        return;
    }
    m_roomLeftHandlerId =
        roomClient->AddRoomLeftHandler([this](room::RoomLeftEventArgs args) { OnRoomLeft(args); });
    m_roomDeletedHandlerId =
        roomClient->AddRoomDeletedHandler([this](room::RoomDeletedEventArgs args) { OnRoomDeleted(args); });
    // Set once both handler ids are valid, so that ResetRoomClient removes exactly the pair added
    // above.
    m_roomHandlersRegistered = true;
}

// May be called repeatedly: the flag stops a second removal with old ids, and a room client that
// is already gone took its handler lists with it.
void ReplicaClient::ResetRoomClient()
{
    const std::shared_ptr<room::RoomClient> roomClient = m_roomClient.lock();
    if (roomClient == nullptr || !m_roomHandlersRegistered)
    {
        return;
    }
    roomClient->RemoveRoomLeftHandler(m_roomLeftHandlerId);
    roomClient->RemoveRoomDeletedHandler(m_roomDeletedHandlerId);
    m_roomHandlersRegistered = false;
}

// Leaving a room and its deletion have the same effect here: both go by the room's primary key,
// and an event without a room is ignored.
void ReplicaClient::OnRoomLeft(const room::RoomLeftEventArgs& args)
{
    if (args.room != nullptr)
    {
        RemoveRoomReplicas(args.room->GetPrimaryKey());
    }
}

void ReplicaClient::OnRoomDeleted(const room::RoomDeletedEventArgs& args)
{
    if (args.room != nullptr)
    {
        RemoveRoomReplicas(args.room->GetPrimaryKey());
    }
}

void ReplicaClient::RemoveRoomReplicas(std::int64_t roomId)
{
    if (m_replicaData == nullptr)
    {
        return;
    }
    // Held: a handler may replace the store while the walk runs.
    const std::shared_ptr<ReplicaData> data = m_replicaData;
    std::vector<std::int64_t> ids;
    for (const auto& [id, replica] : data->GetAll())
    {
        if (replica != nullptr && replica->m_roomId == roomId)
        {
            ids.push_back(id);
        }
    }
    for (const std::int64_t id : ids)
    {
        // Looked up again because an earlier handler may have changed the store. With ids 3, 5, 8
        // and a handler for 3 that removes 5, the lookup of 5 gives null, so it is skipped without
        // a notification and the walk goes on to 8.
        const std::shared_ptr<model::Replica> replica = data->Find(id);
        if (replica == nullptr || replica->m_roomId != roomId)
        {
            continue;
        }
        auto notification = std::make_shared<message::ReplicaDeleteNotification>();
        notification->m_replicaId = id;
        // Restored, not cleared: a handler may leave another room while this walk runs.
        const bool wasRemoving = std::exchange(m_removingRoomReplicas, true);
        // No server message stands behind this notification, so it carries the client's own
        // channel and, of its fields, only the replica id is filled in here.
        m_deleteNotification.Invoke({m_messageChannel, std::move(notification)});
        m_removingRoomReplicas = wasRemoving;
        // Uses the held store, so the erase hits the one that was walked even if a handler has set
        // another.
        data->Remove(id);
    }
}

// Defines the add and remove pair for one event list. The callback type must match the header's
// declaration; the comma inside the two-argument std::function stays within parentheses, so the
// preprocessor still sees one macro argument.
#define NOLVA_REPLICA_EVENT(Name, List, Callback)                                                            \
    ReplicaClient::HandlerId ReplicaClient::Add##Name##Handler(Callback handler)                             \
    {                                                                                                        \
        return List.Add(std::move(handler));                                                                 \
    }                                                                                                        \
    std::size_t ReplicaClient::Remove##Name##Handler(HandlerId id) { return List.Remove(id); }
NOLVA_REPLICA_EVENT(ReplicaCreateNotification, m_createNotification,
                    NotificationHandler<message::ReplicaCreateNotification>)
NOLVA_REPLICA_EVENT(ReplicaSetNotification, m_setNotification,
                    NotificationHandler<message::ReplicaSetNotification>)
NOLVA_REPLICA_EVENT(ReplicaDeleteNotification, m_deleteNotification,
                    NotificationHandler<message::ReplicaDeleteNotification>)
NOLVA_REPLICA_EVENT(ReplicaChangeOwnerNotification, m_changeOwnerNotification,
                    NotificationHandler<message::ReplicaChangeOwnerNotification>)
NOLVA_REPLICA_EVENT(ReplicaCreated, m_replicaCreated, std::function<void(std::int64_t, std::int64_t)>)
NOLVA_REPLICA_EVENT(ReplicaDeleted, m_replicaDeleted, std::function<void(std::int64_t)>)
#undef NOLVA_REPLICA_EVENT

DefaultReplicaClient::DefaultReplicaClient()
    : ReplicaClient(net::object::MetaClassT<model::Replica>::GetInstance())
{
}

// Gives the client the shared ownership it requires; make_shared is also why the constructor is
// public.
std::shared_ptr<DefaultReplicaClient> DefaultReplicaClient::Make()
{
    return std::make_shared<DefaultReplicaClient>();
}

// Runs while the client's members are still being built. Reading the model class is possible
// because it comes from the client's base, which is complete by then; the client's own later
// members must not be used here.
DefaultReplicaNotificationListener::DefaultReplicaNotificationListener(ReplicaClient* client)
    : ReplicaNotificationListener(client->GetModelClass()), m_client(client)
{
}

namespace
{

// The client is gone once its destructor cleared the pointer: the notification is dropped.
template <class N>
void Relay(ReplicaClient* client,
           void (ReplicaClient::*handler)(std::shared_ptr<MessageChannel>, std::shared_ptr<N>),
           std::shared_ptr<MessageChannel> channel, std::shared_ptr<N> notification)
{
    if (client != nullptr)
    {
        (client->*handler)(std::move(channel), std::move(notification));
    }
}

} // namespace

void DefaultReplicaNotificationListener::OnReplicaCreateNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<message::ReplicaCreateNotification> notification)
{
    // A call through a pointer to a virtual method still dispatches virtually, so a subclass of
    // the client that overrides the handler receives the notification.
    Relay(m_client, &ReplicaClient::OnReplicaCreateNotification, std::move(channel), std::move(notification));
}

void DefaultReplicaNotificationListener::OnReplicaSetNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<message::ReplicaSetNotification> notification)
{
    Relay(m_client, &ReplicaClient::OnReplicaSetNotification, std::move(channel), std::move(notification));
}

void DefaultReplicaNotificationListener::OnReplicaDeleteNotification(
    std::shared_ptr<MessageChannel> channel, std::shared_ptr<message::ReplicaDeleteNotification> notification)
{
    Relay(m_client, &ReplicaClient::OnReplicaDeleteNotification, std::move(channel), std::move(notification));
}

void DefaultReplicaNotificationListener::OnReplicaChangeOwnerNotification(
    std::shared_ptr<MessageChannel> channel,
    std::shared_ptr<message::ReplicaChangeOwnerNotification> notification)
{
    Relay(m_client, &ReplicaClient::OnReplicaChangeOwnerNotification, std::move(channel),
          std::move(notification));
}

} // namespace nolva::client::replica
