// The client of the room service on one room-server connection: it sends the room requests, keeps the
// picture of the one room it is in (the room, its own member, every member by user id) in step with the
// answers and the room notifications, and raises events to its subscribers.
#pragma once

#include "client/core/ListeningCRUDClient.h"
#include "client/core/NotificationEventArgs.h"
#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/util/DelegateList.h"
#include "client/room/RoomClientSettings.h"
#include "client/room/RoomData.h"
#include "client/room/RoomEventArgs.h"
#include "client/room/RoomNotificationListener.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayResponse.h"
#include "client/room/message/RoomGetMembersMessage.h"
#include "client/room/message/RoomGetMembersResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "client/room/message/RoomSetMemberResponse.h"

#include <cstdint>
#include <memory>

namespace nolva::client::room
{

class DefaultRoomNotificationListener;

// Ownership: made in a shared pointer (every send needs the weak self reference); owns its events, its
// listeners and its share of the room data. Answers reach it only while it exists: its destruction
// clears its listeners' back pointers and detaches them (the listening base), then withdraws its pending
// requests. Its channel and notification wiring is the listening base's.
//
// Trust: a model from an answer or a notification counts only when it is an instance of the client's room
// class (a member: of its member class, with a uid); anything else is ignored with a WARN on
// "nolva.client.room": no state change and no event carrying it.
//
// Operations that need a current room (leave, delete, set room) or an own member (set member) fail at
// once with a DefaultFailureMessage of request id 0 and code 5001 to a non-empty failure callback; nothing
// is sent. Every request is reliable except the relays, which take the caller's flag. Game thread only.
class RoomClient : public core::ListeningCRUDClient
{
public:
    template <class T>
    using NotificationHandler = std::function<void(core::NotificationEventArgs<std::shared_ptr<T>>)>;
    using HandlerId = std::uint64_t;

    // An empty room data is for a subclass that keeps its own through GetRoomData.
    RoomClient(std::shared_ptr<RoomData> roomData, const net::object::MetaClass* roomClass,
               const net::object::MetaClass* memberClass);
    ~RoomClient() override;

    // A plain CreateResponse counts as a create answer without a member.
    void OnCreateResponse(
        core::request::RequestResult<std::shared_ptr<core::message::CreateResponse>> result) override;
    void
    OnSetResponse(core::request::RequestResult<std::shared_ptr<core::message::SetResponse>> result) override;
    void OnSetByResponse(
        core::request::RequestResult<std::shared_ptr<core::message::SetByResponse>> result) override;
    void OnDeleteResponse(
        core::request::RequestResult<std::shared_ptr<core::message::DeleteResponse>> result) override;

    virtual void CreateRoom(std::shared_ptr<message::RoomCreateMessage> message,
                            TypedCallback<message::RoomCreateResponse> onSuccess,
                            core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void DeleteRoom(TypedCallback<core::message::DeleteResponse> onSuccess,
                            core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void SetRoom(core::util::PropertyMap properties,
                         TypedCallback<core::message::SetResponse> onSuccess,
                         core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void SetRoom(std::int64_t roomId, core::util::PropertyMap properties,
                         TypedCallback<core::message::SetResponse> onSuccess,
                         core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void JoinRoom(std::shared_ptr<message::RoomJoinMessage> message,
                          TypedCallback<message::RoomJoinResponse> onSuccess,
                          core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void LeaveRoom(TypedCallback<message::RoomLeaveResponse> onSuccess,
                           core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void LeaveRoom(std::shared_ptr<message::RoomLeaveMessage> message,
                           TypedCallback<message::RoomLeaveResponse> onSuccess,
                           core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void GetRoomMembers(std::shared_ptr<message::RoomGetMembersMessage> message,
                                TypedCallback<message::RoomGetMembersResponse> onSuccess,
                                core::request::FailureCallback onFailure,
                                core::request::RequestTimeout timeout);
    virtual void SetRoomMember(core::util::PropertyMap properties,
                               TypedCallback<message::RoomSetMemberResponse> onSuccess,
                               core::request::FailureCallback onFailure,
                               core::request::RequestTimeout timeout);
    virtual void SetRoomMember(std::int64_t memberId, core::util::PropertyMap properties,
                               TypedCallback<message::RoomSetMemberResponse> onSuccess,
                               core::request::FailureCallback onFailure,
                               core::request::RequestTimeout timeout);
    virtual void SetRoomMember(std::shared_ptr<message::RoomSetMemberMessage> message,
                               TypedCallback<message::RoomSetMemberResponse> onSuccess,
                               core::request::FailureCallback onFailure,
                               core::request::RequestTimeout timeout);
    // The relays send the caller's message unchanged with the caller's reliable flag; an unreliable one
    // without a time-out gets the relay time-out of the settings.
    virtual void SendRoomRelay(bool reliable, std::shared_ptr<message::RoomRelayMessage> message,
                               TypedCallback<message::RoomRelayResponse> onSuccess,
                               core::request::FailureCallback onFailure,
                               core::request::RequestTimeout timeout);
    virtual void SendRoomDirectRelay(bool reliable, std::shared_ptr<message::RoomDirectRelayMessage> message,
                                     TypedCallback<message::RoomDirectRelayResponse> onSuccess,
                                     core::request::FailureCallback onFailure,
                                     core::request::RequestTimeout timeout);
    virtual void SendRoomRelayCulled(bool reliable, std::shared_ptr<message::RoomRelayCulledMessage> message,
                                     TypedCallback<message::RoomRelayCulledResponse> onSuccess,
                                     core::request::FailureCallback onFailure,
                                     core::request::RequestTimeout timeout);
    virtual void SendRoomDirectRelayCulled(bool reliable,
                                           std::shared_ptr<message::RoomDirectRelayCulledMessage> message,
                                           TypedCallback<message::RoomDirectRelayCulledResponse> onSuccess,
                                           core::request::FailureCallback onFailure,
                                           core::request::RequestTimeout timeout);

    // Own handlers: run before the caller's callback; those without a body here do nothing.
    virtual void
    OnRoomCreateResponse(core::request::RequestResult<std::shared_ptr<message::RoomCreateResponse>> result);
    virtual void
    OnRoomJoinResponse(core::request::RequestResult<std::shared_ptr<message::RoomJoinResponse>> result);
    virtual void OnRoomJoinFailed(core::request::FailureResult result);
    virtual void
    OnRoomLeaveResponse(core::request::RequestResult<std::shared_ptr<message::RoomLeaveResponse>> result);
    virtual void OnRoomLeaveFailed(core::request::FailureResult result);
    virtual void OnRoomGetMembersResponse(
        core::request::RequestResult<std::shared_ptr<message::RoomGetMembersResponse>> result);
    virtual void OnRoomGetMembersFailed(core::request::FailureResult result);
    virtual void OnRoomSetMemberResponse(
        core::request::RequestResult<std::shared_ptr<message::RoomSetMemberResponse>> result);
    virtual void OnRoomSetMemberFailed(core::request::FailureResult result);
    virtual void
    OnRoomRelayResponse(core::request::RequestResult<std::shared_ptr<message::RoomRelayResponse>> result);
    virtual void OnRoomRelayFailed(core::request::FailureResult result);
    virtual void OnRoomRelayCulledResponse(
        core::request::RequestResult<std::shared_ptr<message::RoomRelayCulledResponse>> result);
    virtual void OnRoomRelayCulledFailed(core::request::FailureResult result);
    virtual void OnRoomDirectRelayResponse(
        core::request::RequestResult<std::shared_ptr<message::RoomDirectRelayResponse>> result);
    virtual void OnRoomDirectRelayFailed(core::request::FailureResult result);
    virtual void OnRoomDirectRelayCulledResponse(
        core::request::RequestResult<std::shared_ptr<message::RoomDirectRelayCulledResponse>> result);
    virtual void OnRoomDirectRelayCulledFailed(core::request::FailureResult result);

    // Notification handlers, called by the listener (or a routing listener). None checks the room id but the
    // delete notification: routing by room is the attacher's matter.
    virtual void OnRoomJoinNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                        std::shared_ptr<message::RoomJoinNotification> notification);
    virtual void OnRoomLeaveNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                         std::shared_ptr<message::RoomLeaveNotification> notification);
    virtual void OnRoomDeleteNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                          std::shared_ptr<message::RoomDeleteNotification> notification);
    virtual void OnRoomSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                       std::shared_ptr<message::RoomSetNotification> notification);
    virtual void
    OnRoomSetMemberNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<message::RoomSetMemberNotification> notification);
    virtual void OnRoomRelayNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                         std::shared_ptr<message::RoomRelayNotification> notification);
    virtual void
    OnRoomDirectRelayNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                  std::shared_ptr<message::RoomDirectRelayNotification> notification);

    virtual std::shared_ptr<RoomData> GetRoomData() const;
    virtual void SetRoomData(std::shared_ptr<RoomData> roomData);
    // Out of the room: no room, no own member, an empty member map. Raises no event.
    virtual void ResetRoomState();

    std::shared_ptr<RoomNotificationListener> GetNotificationListener() const;
    const net::object::MetaClass* GetMemberClass() const { return m_memberClass; }
    const RoomClientSettings& GetSettings() const { return m_settings; }
    void SetSettings(const RoomClientSettings& settings) { m_settings = settings; }

    HandlerId AddRoomCreatedHandler(std::function<void(RoomCreatedEventArgs)> handler);
    std::size_t RemoveRoomCreatedHandler(HandlerId id);
    HandlerId AddRoomSetHandler(std::function<void(RoomSetEventArgs)> handler);
    std::size_t RemoveRoomSetHandler(HandlerId id);
    HandlerId AddRoomDeletedHandler(std::function<void(RoomDeletedEventArgs)> handler);
    std::size_t RemoveRoomDeletedHandler(HandlerId id);
    HandlerId AddRoomJoinedHandler(std::function<void(RoomJoinedEventArgs)> handler);
    std::size_t RemoveRoomJoinedHandler(HandlerId id);
    HandlerId AddRoomLeftHandler(std::function<void(RoomLeftEventArgs)> handler);
    std::size_t RemoveRoomLeftHandler(HandlerId id);
    HandlerId AddRoomJoinNotificationHandler(NotificationHandler<message::RoomJoinNotification> handler);
    std::size_t RemoveRoomJoinNotificationHandler(HandlerId id);
    HandlerId AddRoomLeaveNotificationHandler(NotificationHandler<message::RoomLeaveNotification> handler);
    std::size_t RemoveRoomLeaveNotificationHandler(HandlerId id);
    HandlerId AddRoomDeleteNotificationHandler(NotificationHandler<message::RoomDeleteNotification> handler);
    std::size_t RemoveRoomDeleteNotificationHandler(HandlerId id);
    HandlerId AddRoomSetNotificationHandler(NotificationHandler<message::RoomSetNotification> handler);
    std::size_t RemoveRoomSetNotificationHandler(HandlerId id);
    HandlerId
    AddRoomSetMemberNotificationHandler(NotificationHandler<message::RoomSetMemberNotification> handler);
    std::size_t RemoveRoomSetMemberNotificationHandler(HandlerId id);
    HandlerId AddRoomRelayNotificationHandler(NotificationHandler<message::RoomRelayNotification> handler);
    std::size_t RemoveRoomRelayNotificationHandler(HandlerId id);
    HandlerId
    AddRoomDirectRelayNotificationHandler(NotificationHandler<message::RoomDirectRelayNotification> handler);
    std::size_t RemoveRoomDirectRelayNotificationHandler(HandlerId id);

protected:
    template <class T>
    using Events = core::util::DelegateList<core::NotificationEventArgs<std::shared_ptr<T>>>;

    // Sends through the typed send with the two own handlers bound through the virtual table.
    template <class T, class C>
    void SendWithHandlers(bool reliable, std::shared_ptr<net::object::Object> message,
                          void (C::*onResponse)(core::request::RequestResult<std::shared_ptr<T>>),
                          void (C::*onFailure)(core::request::FailureResult), TypedCallback<T> onSuccess,
                          core::request::FailureCallback onFailureCallback,
                          core::request::RequestTimeout timeout)
    {
        C* self = static_cast<C*>(this);
        SendRequest<T>(
            reliable, std::move(message),
            [self, onResponse](core::request::RequestResult<std::shared_ptr<T>> result)
            { (self->*onResponse)(std::move(result)); },
            std::move(onSuccess),
            [self, onFailure](core::request::FailureResult result) { (self->*onFailure)(std::move(result)); },
            std::move(onFailureCallback), std::move(timeout));
    }

    // The local 5001 failure: the unsent request to a non-empty failure callback, nothing else.
    void FailNotRoomMember(const std::shared_ptr<net::object::Object>& request,
                           const core::request::FailureCallback& onFailure) const;
    // The object as a room of the client's room class, else null (a non-null other one with a WARN).
    std::shared_ptr<model::Room> AcceptRoom(const std::shared_ptr<net::object::Object>& object,
                                            const char* where) const;
    // The object as a member of the client's member class with a uid, else null (WARN when non-null).
    std::shared_ptr<model::RoomMember> AcceptMember(const std::shared_ptr<net::object::Object>& object,
                                                    const char* where) const;
    // Puts the member into the map under its uid; true when it made a new entry. Refuses (WARN) a new
    // entry beyond the settings' member bound.
    bool StoreMember(MemberMap& members, const std::shared_ptr<model::RoomMember>& member) const;

    // The state steps of the join and leave notifications, split from their events so that the match
    // client counts members between the two: true when a map entry was added or removed.
    bool AddNotifiedMember(const message::RoomJoinNotification& notification);
    bool RemoveNotifiedMember(const message::RoomLeaveNotification& notification);
    void RaiseRoomJoinNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                   std::shared_ptr<message::RoomJoinNotification> notification);
    void RaiseRoomLeaveNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                    std::shared_ptr<message::RoomLeaveNotification> notification);

    void RaiseRoomSet(std::shared_ptr<model::Room> room);

private:
    const net::object::MetaClass* const m_memberClass;
    core::util::DelegateList<RoomCreatedEventArgs> m_roomCreated;
    core::util::DelegateList<RoomSetEventArgs> m_roomSet;
    core::util::DelegateList<RoomDeletedEventArgs> m_roomDeleted;
    core::util::DelegateList<RoomJoinedEventArgs> m_roomJoined;
    core::util::DelegateList<RoomLeftEventArgs> m_roomLeft;
    Events<message::RoomJoinNotification> m_joinNotifications;
    Events<message::RoomLeaveNotification> m_leaveNotifications;
    Events<message::RoomDeleteNotification> m_deleteNotifications;
    Events<message::RoomSetNotification> m_setNotifications;
    Events<message::RoomSetMemberNotification> m_setMemberNotifications;
    Events<message::RoomRelayNotification> m_relayNotifications;
    Events<message::RoomDirectRelayNotification> m_directRelayNotifications;
    std::shared_ptr<RoomData> m_roomData;
    std::shared_ptr<DefaultRoomNotificationListener> m_notificationListener;
    RoomClientSettings m_settings;
};

} // namespace nolva::client::room
