// The request client of the replica service on one room-server connection: sends the replica requests,
// keeps a store of every replica it learns of from its answers and the room's notifications, and raises
// events for each. A bound room client's leave and delete events drop that room's replicas; a closed
// channel drops them all.
#pragma once

#include "client/core/ListeningCRUDClient.h"
#include "client/core/NotificationEventArgs.h"
#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/util/DelegateList.h"
#include "client/replica/ReplicaData.h"
#include "client/replica/ReplicaNotificationListener.h"
#include "client/replica/message/ReplicaChangeOwnerNotification.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaDeleteNotification.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/room/RoomClient.h"
#include "client/room/RoomEventArgs.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nolva::client::replica
{

class DefaultReplicaNotificationListener;

// Game thread only; logs nothing but the listening base's WARN, on "nolva.client.replica". Must be owned by a
// shared pointer (the request client's rule).
class ReplicaClient : public core::ListeningCRUDClient
{
public:
    using HandlerId = core::util::DelegateList<>::HandlerId;
    template <class T>
    using NotificationHandler = std::function<void(core::NotificationEventArgs<std::shared_ptr<T>>)>;

    ReplicaClient(const net::object::MetaClass* modelClass, std::shared_ptr<ReplicaData> replicaData);
    explicit ReplicaClient(const net::object::MetaClass* modelClass);
    ~ReplicaClient() override;

    std::shared_ptr<ReplicaNotificationListener> GetNotificationListener() const;

    // Only a Replica in the answer is stored; any other model changes nothing.
    void OnCreateResponse(
        core::request::RequestResult<std::shared_ptr<core::message::CreateResponse>> result) override;
    // Merges the sent map of a ReplicaSetMessage; a generic SetMessage's map is string-keyed, so it
    // changes nothing here.
    void
    OnSetResponse(core::request::RequestResult<std::shared_ptr<core::message::SetResponse>> result) override;
    // Stores the answer's models that are Replicas; others are skipped.
    void OnSetByResponse(
        core::request::RequestResult<std::shared_ptr<core::message::SetByResponse>> result) override;
    void OnDeleteResponse(
        core::request::RequestResult<std::shared_ptr<core::message::DeleteResponse>> result) override;
    // Not a member or no such room: the replica is gone for us anyway.
    void OnDeleteFailure(core::request::FailureResult result) override;
    void OnDeleteByResponse(
        core::request::RequestResult<std::shared_ptr<core::message::DeleteByResponse>> result) override;

    void Create(std::shared_ptr<core::message::CreateMessage> message,
                TypedCallback<core::message::CreateResponse> onSuccess,
                core::request::FailureCallback onFailure, core::request::RequestTimeout timeout) override;
    void Set(std::shared_ptr<core::message::SetMessage> message,
             TypedCallback<core::message::SetResponse> onSuccess, core::request::FailureCallback onFailure,
             core::request::RequestTimeout timeout) override;
    void Delete(std::shared_ptr<core::message::DeleteMessage> message,
                TypedCallback<core::message::DeleteResponse> onSuccess,
                core::request::FailureCallback onFailure, core::request::RequestTimeout timeout) override;

    virtual std::shared_ptr<ReplicaData> GetReplicaData() const;
    // Neither copies nor clears the old store.
    virtual void SetReplicaData(std::shared_ptr<ReplicaData> replicaData);
    virtual void CreateReplica(std::shared_ptr<message::ReplicaCreateMessage> message,
                               TypedCallback<message::ReplicaCreateResponse> onSuccess,
                               core::request::FailureCallback onFailure,
                               core::request::RequestTimeout timeout);
    virtual void SetReplica(std::shared_ptr<message::ReplicaSetMessage> message,
                            TypedCallback<core::message::SetResponse> onSuccess,
                            core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    // Raises replica-created (before storing), then stores; an answer without a Replica does nothing.
    virtual void OnReplicaCreateResponse(
        core::request::RequestResult<std::shared_ptr<message::ReplicaCreateResponse>> result);
    // A notification without a replica is skipped whole: no id to store under, nothing to announce.
    virtual void
    OnReplicaCreateNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::ReplicaCreateNotification> notification);
    virtual void OnReplicaSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                          std::shared_ptr<message::ReplicaSetNotification> notification);
    virtual void
    OnReplicaChangeOwnerNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                     std::shared_ptr<message::ReplicaChangeOwnerNotification> notification);
    virtual void
    OnReplicaDeleteNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::ReplicaDeleteNotification> notification);
    // Empties the store; no event.
    virtual void ClearReplicas();

    // A second binding first unbinds from the room client held, so no old room client keeps a handler
    // pointing here.
    void SetRoomClient(const std::shared_ptr<room::RoomClient>& roomClient);
    // Removes the two handlers while the room client lives.
    void ResetRoomClient();
    // Raises a local delete notification for each of the room's replicas (still stored), then erases it.
    // The ids are taken first, so a handler that changes the store cannot break the walk.
    void RemoveRoomReplicas(std::int64_t roomId);
    // True while RemoveRoomReplicas raises its local delete notifications: they say this member has left the
    // room, not that the server deleted the replica, so a handler can spare the objects the member owns.
    bool IsRemovingRoomReplicas() const { return m_removingRoomReplicas; }

    HandlerId AddReplicaCreateNotificationHandler(NotificationHandler<message::ReplicaCreateNotification> h);
    std::size_t RemoveReplicaCreateNotificationHandler(HandlerId id);
    HandlerId AddReplicaSetNotificationHandler(NotificationHandler<message::ReplicaSetNotification> h);
    std::size_t RemoveReplicaSetNotificationHandler(HandlerId id);
    HandlerId AddReplicaDeleteNotificationHandler(NotificationHandler<message::ReplicaDeleteNotification> h);
    std::size_t RemoveReplicaDeleteNotificationHandler(HandlerId id);
    HandlerId
    AddReplicaChangeOwnerNotificationHandler(NotificationHandler<message::ReplicaChangeOwnerNotification> h);
    std::size_t RemoveReplicaChangeOwnerNotificationHandler(HandlerId id);
    // (replica id, room id)
    HandlerId AddReplicaCreatedHandler(std::function<void(std::int64_t, std::int64_t)> handler);
    std::size_t RemoveReplicaCreatedHandler(HandlerId id);
    HandlerId AddReplicaDeletedHandler(std::function<void(std::int64_t)> handler);
    std::size_t RemoveReplicaDeletedHandler(HandlerId id);

private:
    template <class T>
    using Events = core::util::DelegateList<core::NotificationEventArgs<std::shared_ptr<T>>>;

    void OnRoomLeft(const room::RoomLeftEventArgs& args);
    void OnRoomDeleted(const room::RoomDeletedEventArgs& args);
    void MergeInto(std::int64_t replicaId, const model::NumberedPropertyMap& properties);

    std::shared_ptr<ReplicaData> m_replicaData;
    std::shared_ptr<DefaultReplicaNotificationListener> m_notificationListener;
    std::weak_ptr<room::RoomClient> m_roomClient;
    HandlerId m_roomLeftHandlerId = 0;
    HandlerId m_roomDeletedHandlerId = 0;
    bool m_roomHandlersRegistered = false;
    bool m_removingRoomReplicas = false;
    Events<message::ReplicaCreateNotification> m_createNotification;
    Events<message::ReplicaSetNotification> m_setNotification;
    Events<message::ReplicaDeleteNotification> m_deleteNotification;
    Events<message::ReplicaChangeOwnerNotification> m_changeOwnerNotification;
    core::util::DelegateList<std::int64_t, std::int64_t> m_replicaCreated;
    core::util::DelegateList<std::int64_t> m_replicaDeleted;
};

// The client used in game: the Replica model class and a DefaultReplicaData.
class DefaultReplicaClient final : public ReplicaClient
{
public:
    static std::shared_ptr<DefaultReplicaClient> Make();
    DefaultReplicaClient();
};

// Forwards the dispatcher's four replica notifications to its client. The client clears the back pointer
// when it is destroyed; a listener without a client ignores notifications.
class DefaultReplicaNotificationListener final : public ReplicaNotificationListener
{
public:
    explicit DefaultReplicaNotificationListener(ReplicaClient* client);

    void
    OnReplicaCreateNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::ReplicaCreateNotification> notification) override;
    void OnReplicaSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                  std::shared_ptr<message::ReplicaSetNotification> notification) override;
    void
    OnReplicaDeleteNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::ReplicaDeleteNotification> notification) override;
    void OnReplicaChangeOwnerNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<message::ReplicaChangeOwnerNotification> notification) override;

    void ClearClient() { m_client = nullptr; }
    ReplicaClient* GetClient() const { return m_client; }

private:
    ReplicaClient* m_client;
};

} // namespace nolva::client::replica
