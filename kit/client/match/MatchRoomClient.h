// The room client of the match service: creating and joining with a member name or a password, kicking,
// relaying to the current room without naming it, joinable searches and counts with a random join, the
// member count kept in step with joins and leaves, and the kick and owner-changed events.
#pragma once

#include "client/core/model/manager/filter/Condition.h"
#include "client/match/MatchRoomData.h"
#include "client/match/MatchRoomNotificationListener.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "client/match/room/message/MatchRoomKickResponse.h"
#include "client/room/RoomClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::client::match
{

// Keeps its room state in a MatchRoomData (the room client's own room data stays empty). Kick and the
// four relays need a current room, else the local 5001 failure (skipped for an empty callback). The culled
// relays always go reliably. Kept as the match service has it: a kick notification resets the state
// whatever room it names. Game thread only; made in a shared pointer.
class MatchRoomClient : public client::room::RoomClient
{
public:
    using RoomClient::CreateRoom;
    using RoomClient::JoinRoom;
    using RoomClient::SendRoomDirectRelay;
    using RoomClient::SendRoomDirectRelayCulled;
    using RoomClient::SendRoomRelay;
    using RoomClient::SendRoomRelayCulled;

    MatchRoomClient(std::shared_ptr<MatchRoomData> matchRoomData, const net::object::MetaClass* roomClass,
                    const net::object::MetaClass* memberClass);
    // With a new empty DefaultMatchRoomData.
    MatchRoomClient(const net::object::MetaClass* roomClass, const net::object::MetaClass* memberClass);
    ~MatchRoomClient() override;

    void JoinRoom(std::shared_ptr<client::room::message::RoomJoinMessage> message,
                  TypedCallback<client::room::message::RoomJoinResponse> onSuccess,
                  core::request::FailureCallback onFailure, core::request::RequestTimeout timeout) override;
    // The member count moves only when the notification added or removed a map entry.
    void OnRoomJoinNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<client::room::message::RoomJoinNotification> notification) override;
    void OnRoomLeaveNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<client::room::message::RoomLeaveNotification> notification) override;
    // The owner-changed event comes first, while the room data still holds the old room.
    void
    OnRoomSetNotification(std::shared_ptr<net::message::MessageChannel> channel,
                          std::shared_ptr<client::room::message::RoomSetNotification> notification) override;
    std::shared_ptr<client::room::RoomData> GetRoomData() const override;
    // Refuses (WARN) what is not a MatchRoomData; the held data stays.
    void SetRoomData(std::shared_ptr<client::room::RoomData> roomData) override;

    virtual void CreateRoom(const core::util::PropertyMap& roomProperties,
                            const core::util::PropertyMap& memberProperties,
                            TypedCallback<core::message::CreateResponse> onSuccess,
                            core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void CreateRoom(const core::util::PropertyMap& roomProperties, const std::string& memberName,
                            TypedCallback<core::message::CreateResponse> onSuccess,
                            core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    // An empty password sends none.
    virtual void JoinRoom(std::int64_t roomId, const std::string& password,
                          const core::util::PropertyMap& memberProperties,
                          TypedCallback<client::room::message::RoomJoinResponse> onSuccess,
                          core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void JoinRoom(std::int64_t roomId, const std::string& memberName, const std::string& password,
                          TypedCallback<client::room::message::RoomJoinResponse> onSuccess,
                          core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void JoinRoom(std::int64_t roomId, const core::util::PropertyMap& memberProperties,
                          TypedCallback<client::room::message::RoomJoinResponse> onSuccess,
                          core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void JoinRoom(std::int64_t roomId, const std::string& memberName,
                          TypedCallback<client::room::message::RoomJoinResponse> onSuccess,
                          core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void KickMember(std::shared_ptr<core::UID> memberUid,
                            TypedCallback<room::message::MatchRoomKickResponse> onSuccess,
                            core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);
    virtual void KickMember(std::shared_ptr<room::message::MatchRoomKickMessage> message,
                            TypedCallback<room::message::MatchRoomKickResponse> onSuccess,
                            core::request::FailureCallback onFailure, core::request::RequestTimeout timeout);

    // Every condition is combined with the joinable one (capacity differs from member count, joinable).
    virtual void SearchJoinableRooms(std::shared_ptr<core::message::SearchMessage> message,
                                     TypedCallback<core::message::SearchResponse> onSuccess,
                                     core::request::FailureCallback onFailure,
                                     core::request::RequestTimeout timeout);
    virtual void SearchJoinableRooms(std::shared_ptr<core::model::manager::filter::Condition> condition,
                                     std::shared_ptr<core::model::manager::filter::Order> order,
                                     std::int32_t limit, std::int32_t offset,
                                     TypedCallback<core::message::SearchResponse> onSuccess,
                                     core::request::FailureCallback onFailure,
                                     core::request::RequestTimeout timeout);
    virtual void SearchJoinableRooms(std::int32_t limit, std::int32_t offset,
                                     TypedCallback<core::message::SearchResponse> onSuccess,
                                     core::request::FailureCallback onFailure,
                                     core::request::RequestTimeout timeout);
    virtual void GetJoinableRoomCount(std::shared_ptr<core::message::GetCountMessage> message,
                                      TypedCallback<core::message::GetCountResponse> onSuccess,
                                      core::request::FailureCallback onFailure,
                                      core::request::RequestTimeout timeout);
    virtual void GetJoinableRoomCount(std::shared_ptr<core::model::manager::filter::Condition> condition,
                                      TypedCallback<core::message::GetCountResponse> onSuccess,
                                      core::request::FailureCallback onFailure,
                                      core::request::RequestTimeout timeout);
    virtual void GetJoinableRoomCount(TypedCallback<core::message::GetCountResponse> onSuccess,
                                      core::request::FailureCallback onFailure,
                                      core::request::RequestTimeout timeout);
    // Searches one joinable room and joins it. Kept as the match service has it: when none is found the
    // failure callback gets a result whose failure message is null.
    virtual void JoinRandomRoom(const std::string& memberName,
                                std::shared_ptr<core::model::manager::filter::Condition> condition,
                                TypedCallback<client::room::message::RoomJoinResponse> onSuccess,
                                core::request::FailureCallback onFailure,
                                core::request::RequestTimeout timeout);
    virtual void JoinRandomRoom(const std::string& memberName,
                                TypedCallback<client::room::message::RoomJoinResponse> onSuccess,
                                core::request::FailureCallback onFailure,
                                core::request::RequestTimeout timeout);

    virtual void SendRoomRelay(bool reliable, std::shared_ptr<net::object::Object> messageToRelay,
                               TypedCallback<client::room::message::RoomRelayResponse> onSuccess,
                               core::request::FailureCallback onFailure,
                               core::request::RequestTimeout timeout);
    virtual void SendRoomDirectRelay(bool reliable, std::shared_ptr<core::UID> to,
                                     std::shared_ptr<net::object::Object> messageToRelay,
                                     TypedCallback<client::room::message::RoomDirectRelayResponse> onSuccess,
                                     core::request::FailureCallback onFailure,
                                     core::request::RequestTimeout timeout);
    // The flag is not looked at: a culled relay goes reliably. Note the argument orders of the two.
    virtual void SendRoomRelayCulled(bool reliable, std::shared_ptr<net::object::Object> messageToRelay,
                                     std::int32_t cullingMode,
                                     TypedCallback<client::room::message::RoomRelayCulledResponse> onSuccess,
                                     core::request::FailureCallback onFailure,
                                     core::request::RequestTimeout timeout);
    virtual void
    SendRoomDirectRelayCulled(bool reliable, std::shared_ptr<core::UID> to, std::int32_t cullingMode,
                              std::shared_ptr<net::object::Object> messageToRelay,
                              TypedCallback<client::room::message::RoomDirectRelayCulledResponse> onSuccess,
                              core::request::FailureCallback onFailure,
                              core::request::RequestTimeout timeout);

    virtual void OnMatchRoomKickResponse(
        core::request::RequestResult<std::shared_ptr<room::message::MatchRoomKickResponse>> result);
    virtual void OnMatchRoomKickFailed(core::request::FailureResult result);
    virtual void
    OnMatchRoomKickNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<room::message::MatchRoomKickNotification> notification);
    virtual std::shared_ptr<MatchRoomData> GetMatchRoomData() const;
    virtual void SetMatchRoomData(std::shared_ptr<MatchRoomData> matchRoomData);
    // Not null: And [joinable condition, condition].
    virtual std::shared_ptr<core::model::manager::filter::Condition>
    MakeJoinableCondition(std::shared_ptr<core::model::manager::filter::Condition> condition);
    // A new And [NotEquals(capacity, memberCount), Equals(isJoinable, true)] on every call.
    virtual std::shared_ptr<core::model::manager::filter::Condition> GetJoinableCondition();

    std::shared_ptr<MatchRoomNotificationListener> GetMatchRoomNotificationListener() const;
    HandlerId AddMatchRoomKickNotificationHandler(
        NotificationHandler<room::message::MatchRoomKickNotification> handler);
    std::size_t RemoveMatchRoomKickNotificationHandler(HandlerId id);
    HandlerId
    AddRoomOwnerChangedHandler(NotificationHandler<client::room::message::RoomSetNotification> handler);
    std::size_t RemoveRoomOwnerChangedHandler(HandlerId id);

private:
    // The room id of the current match room; without one, the local 5001 failure and false.
    bool CurrentRoomId(std::int64_t& roomId, const std::shared_ptr<net::object::Object>& request,
                       const core::request::FailureCallback& onFailure) const;
    // Addresses the request to the current room, or fails it locally.
    template <class M>
    bool AddressCurrentRoom(M& target, const std::shared_ptr<net::object::Object>& request,
                            const core::request::FailureCallback& onFailure) const
    {
        std::int64_t roomId = 0;
        if (!CurrentRoomId(roomId, request, onFailure))
        {
            return false;
        }
        target.m_roomId = roomId;
        return true;
    }
    // The condition made joinable in place.
    void MakeJoinable(std::shared_ptr<core::model::manager::filter::Condition>& condition);

    std::shared_ptr<MatchRoomData> m_matchRoomData;
    std::shared_ptr<DefaultMatchRoomNotificationListener> m_matchRoomNotificationListener;
    Events<room::message::MatchRoomKickNotification> m_matchRoomKickNotificationHandlers;
    Events<client::room::message::RoomSetNotification> m_roomOwnerChangedHandlers;
};

} // namespace nolva::client::match
