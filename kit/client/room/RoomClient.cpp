/*
 * Sends the room requests and applies their answers to the RoomData that holds the current room,
 * the joined member and the member map. A request goes out through SendWithHandlers, or through
 * the inherited Delete and Set, and its answer comes back to an own handler that updates the state
 * before raising an event. Objects from an answer pass AcceptRoom or AcceptMember before they are
 * stored. Answers about one room are compared by primary key with the current room, so a late
 * answer does not disturb a newer one. Relays share this sending path but change no state.
 */
#include "client/room/RoomClient.h"

#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/util/PropertyMap.h"
#include "client/room/DefaultRoomNotificationListener.h"
#include "client/room/error/RoomErrorCode.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "net/object/MetaClassT.h"

#include <utility>

namespace nolva::client::room
{

using core::request::FailureCallback;
using core::request::FailureResult;
using core::request::RequestResult;
using core::request::RequestTimeout;

namespace
{

// The static is created on the first call, with initialization guarded by the language, and later
// calls return the same logger by reference.
const std::shared_ptr<net::logging::Logger>& GetLogger()
{
    static const std::shared_ptr<net::logging::Logger> logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.room");
    return logger;
}

const char* ClassName(const net::object::Object& object)
{
    return object.GetMetaClass() != nullptr ? object.GetMetaClass()->GetName().c_str() : "null";
}

} // namespace

// The lambda given to the base calls ResetRoomState through the virtual table, so a subclass
// override takes effect. It is made before the members of this class exist and must therefore not
// run during base construction. The listener comes last because its constructor reads the member
// class back from this client.
RoomClient::RoomClient(std::shared_ptr<RoomData> roomData, const net::object::MetaClass* roomClass,
                       const net::object::MetaClass* memberClass)
    : ListeningCRUDClient(roomClass, {"RoomClient", "room", GetLogger()}, [this] { ResetRoomState(); }),
      m_memberClass(memberClass), m_roomData(std::move(roomData)),
      m_notificationListener(std::make_shared<DefaultRoomNotificationListener>(this))
{
    // This has to wait for the constructor body: the listener is a member, so it does not exist
    // yet when the base is constructed.
    DeclareNotificationListener(m_notificationListener);
}

// The destructor body runs before the members and the base are torn down, so a notification that
// reaches the listener during teardown already finds a null client.
RoomClient::~RoomClient() { m_notificationListener->ClearClient(); }

std::shared_ptr<RoomNotificationListener> RoomClient::GetNotificationListener() const
{
    return m_notificationListener;
}

// The other methods here reach the state through this virtual getter and not through m_roomData,
// which lets a subclass supply its own. They use the result without a null check, so it must not
// be null once requests or answers are handled.
std::shared_ptr<RoomData> RoomClient::GetRoomData() const { return m_roomData; }

void RoomClient::SetRoomData(std::shared_ptr<RoomData> roomData) { m_roomData = std::move(roomData); }

// Clears the existing map in place, so a reference obtained from GetMembers stays valid but
// becomes empty. Callers that still need the old room or member for an event copy those pointers
// first.
void RoomClient::ResetRoomState()
{
    const std::shared_ptr<RoomData> data = GetRoomData();
    data->SetRoom(nullptr);
    data->SetJoinedMember(nullptr);
    data->GetMembers().clear();
}

// The callback runs inside the caller's own call, before LeaveRoom, DeleteRoom, SetRoom or
// SetRoomMember returns, and not later as a server answer would. Callers must be ready for that
// re-entry.
void RoomClient::FailNotRoomMember(const std::shared_ptr<net::object::Object>& request,
                                   const FailureCallback& onFailure) const
{
    if (!onFailure)
    {
        return;
    }
    onFailure(FailureResult(m_messageChannel,
                            std::dynamic_pointer_cast<core::message::RequestMessage>(request),
                            std::make_shared<core::message::DefaultFailureMessage>(0, error::NotRoomMember)));
}

// A null object is an ordinary missing value and passes without a log line; only an object of the
// wrong class is worth a warning.
std::shared_ptr<model::Room> RoomClient::AcceptRoom(const std::shared_ptr<net::object::Object>& object,
                                                    const char* where) const
{
    if (object == nullptr)
    {
        return nullptr;
    }
    // The test is on the meta class given to the constructor, which may be narrower than Room. If
    // that class derives from Room, a plain Room is refused although the C++ cast would succeed.
    if (!object->IsInstanceOf(m_modelClass))
    {
        NOLVA_LOG_WARN(GetLogger(), where << ": ignored a room of class " << ClassName(*object) << ", not "
                                          << m_modelClass->GetName());
        return nullptr;
    }
    return std::dynamic_pointer_cast<model::Room>(object);
}

std::shared_ptr<model::RoomMember>
RoomClient::AcceptMember(const std::shared_ptr<net::object::Object>& object, const char* where) const
{
    if (object == nullptr)
    {
        return nullptr;
    }
    // The cast is tried only for an instance of the member class, so both a wrong class and a
    // failed cast end as null and share the warning below.
    auto member =
        object->IsInstanceOf(m_memberClass) ? std::dynamic_pointer_cast<model::RoomMember>(object) : nullptr;
    // A member without a uid is refused because StoreMember uses the uid as the map key.
    if (member == nullptr || member->GetUid() == nullptr)
    {
        NOLVA_LOG_WARN(GetLogger(), where << ": ignored a member of class " << ClassName(*object)
                                          << " (wanted " << m_memberClass->GetName() << " with a uid)");
        return nullptr;
    }
    return member;
}

// Looks for an existing entry before testing the bound, so a full map still takes updates. With a
// bound of 2 and uids A and B stored, storing B again replaces its member, while storing C is
// refused with a warning. Both cases return false, so the result tells only whether the map grew.
bool RoomClient::StoreMember(MemberMap& members, const std::shared_ptr<model::RoomMember>& member) const
{
    const auto found = members.find(member->GetUid());
    if (found != members.end())
    {
        // Only the value changes; the entry keeps the key it was made with.
        found->second = member;
        return false;
    }
    if (members.size() >= m_settings.m_maxMembers)
    {
        NOLVA_LOG_WARN(GetLogger(), "RoomClient: member map full at " << m_settings.m_maxMembers
                                                                      << " members, a member is not kept");
        return false;
    }
    members.emplace(member->GetUid(), member);
    return true;
}

// ---- create, join, leave --------------------------------------------------------------------------------

void RoomClient::CreateRoom(std::shared_ptr<message::RoomCreateMessage> message,
                            TypedCallback<message::RoomCreateResponse> onSuccess, FailureCallback onFailure,
                            RequestTimeout timeout)
{
    // The class argument is spelled out because OnCreateFailure is inherited: its member pointer
    // has the base class type, which would clash with RoomClient if the compiler had to deduce the
    // class. Naming it lets the pointer convert.
    SendWithHandlers<message::RoomCreateResponse, RoomClient>(
        true, std::move(message), &RoomClient::OnRoomCreateResponse, &RoomClient::OnCreateFailure,
        std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

// Brings both kinds of create answer onto one path. A RoomCreateResponse is passed on as it is; a
// plain CreateResponse is copied into a new one whose member stays unset.
void RoomClient::OnCreateResponse(RequestResult<std::shared_ptr<core::message::CreateResponse>> result)
{
    auto response = std::dynamic_pointer_cast<message::RoomCreateResponse>(result.message);
    if (response == nullptr)
    {
        // A plain create answer: the room without a member.
        response = std::make_shared<message::RoomCreateResponse>();
        response->m_parameterClasses = result.message->m_parameterClasses;
        response->m_requestId = result.message->m_requestId;
        response->m_model = result.message->m_model;
    }
    OnRoomCreateResponse(RequestResult<std::shared_ptr<message::RoomCreateResponse>>(
        std::move(result.channel), std::move(result.request), std::move(response)));
}

void RoomClient::OnRoomCreateResponse(RequestResult<std::shared_ptr<message::RoomCreateResponse>> result)
{
    const std::shared_ptr<model::Room> room = AcceptRoom(result.message->m_model, "RoomCreate");
    const std::shared_ptr<model::RoomMember> member =
        AcceptMember(result.message->m_roomMember, "RoomCreate");
    // Both objects are needed before anything is stored, so the state never gains a room without
    // its own member from this answer.
    if (room != nullptr && member != nullptr)
    {
        const std::shared_ptr<RoomData> data = GetRoomData();
        data->SetRoom(room);
        data->SetJoinedMember(member);
        StoreMember(data->GetMembers(), member);
    }
    else
    {
        NOLVA_LOG_ERROR(GetLogger(),
                        "RoomCreate was successful but no room or room member information was returned");
    }
    // Raised in both cases, so the room in the event is null when the answer held none or
    // AcceptRoom refused it. Subscribers have to check it.
    m_roomCreated.Invoke(RoomCreatedEventArgs{room});
}

void RoomClient::JoinRoom(std::shared_ptr<message::RoomJoinMessage> message,
                          TypedCallback<message::RoomJoinResponse> onSuccess, FailureCallback onFailure,
                          RequestTimeout timeout)
{
    SendWithHandlers<message::RoomJoinResponse, RoomClient>(
        true, std::move(message), &RoomClient::OnRoomJoinResponse, &RoomClient::OnRoomJoinFailed,
        std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void RoomClient::OnRoomJoinResponse(RequestResult<std::shared_ptr<message::RoomJoinResponse>> result)
{
    const message::RoomJoinResponse& response = *result.message;
    const std::shared_ptr<model::Room> room = AcceptRoom(response.m_room, "RoomJoin");
    const std::shared_ptr<model::RoomMember> joined = AcceptMember(response.m_joinedMember, "RoomJoin");
    // Both objects are checked before the first change, so an incomplete answer leaves the
    // previous room, member and map as they were. Unlike a create answer, it also raises no event.
    if (room == nullptr || joined == nullptr)
    {
        NOLVA_LOG_ERROR(GetLogger(),
                        "RoomJoin was successful but no room or room member information was returned");
        return;
    }
    const std::shared_ptr<RoomData> data = GetRoomData();
    data->SetRoom(room);
    data->SetJoinedMember(joined);
    MemberMap& members = data->GetMembers();
    // Members of an earlier room must go before the new ones are added, or they would remain
    // listed and use up places under the bound.
    members.clear();
    // The own member goes in first so that the bound cannot shut it out in favour of others. With
    // a bound of 3 and four other members, the map ends with the own member and the first two
    // others; the remaining two are each refused with a warning.
    StoreMember(members, joined);
    for (const auto& other : response.m_otherRoomMembers.m_value)
    {
        // A refused entry is skipped by itself and does not spoil the rest of the join.
        if (const auto member = AcceptMember(other, "RoomJoin"))
        {
            StoreMember(members, member);
        }
    }
    // Raised only after the map is filled, so a handler that reads GetRoomData sees the whole
    // result of the join.
    m_roomJoined.Invoke(RoomJoinedEventArgs{room, joined});
}

void RoomClient::OnRoomJoinFailed(FailureResult) {}

void RoomClient::LeaveRoom(TypedCallback<message::RoomLeaveResponse> onSuccess, FailureCallback onFailure,
                           RequestTimeout timeout)
{
    // Made before the room check because the local failure carries the request too; in that case
    // its primary key has not been filled in.
    auto message = std::make_shared<message::RoomLeaveMessage>(m_modelClass);
    const std::shared_ptr<model::Room> room = GetRoomData()->GetRoom();
    if (room == nullptr)
    {
        FailNotRoomMember(message, onFailure);
        return;
    }
    message->m_primaryKey = room->GetPrimaryKey();
    LeaveRoom(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void RoomClient::LeaveRoom(std::shared_ptr<message::RoomLeaveMessage> message,
                           TypedCallback<message::RoomLeaveResponse> onSuccess, FailureCallback onFailure,
                           RequestTimeout timeout)
{
    SendWithHandlers<message::RoomLeaveResponse, RoomClient>(
        true, std::move(message), &RoomClient::OnRoomLeaveResponse, &RoomClient::OnRoomLeaveFailed,
        std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void RoomClient::OnRoomLeaveResponse(RequestResult<std::shared_ptr<message::RoomLeaveResponse>> result)
{
    const std::shared_ptr<RoomData> data = GetRoomData();
    const std::shared_ptr<model::Room> room = data->GetRoom();
    // Guards against answers that no longer apply. If the client has moved from room 7 to room 8
    // and the answer for 7 arrives late, 8 differs from 7 and the new room stays. A client already
    // out of its room also stops here, so the left event is not raised.
    if (room == nullptr || room->GetPrimaryKey() != result.message->m_primaryKey)
    {
        return;
    }
    // Room and member are both held locally because the reset clears them, and the event still has
    // to report them. Resetting first means a handler sees the client out of the room and can
    // start another join.
    const std::shared_ptr<model::RoomMember> member = data->GetJoinedMember();
    ResetRoomState();
    // A handler may drop the last outside reference; the client stays until the event is raised.
    const std::shared_ptr<RequestClient> self = shared_from_this();
    m_roomLeft.Invoke(RoomLeftEventArgs{room, member});
}

void RoomClient::OnRoomLeaveFailed(FailureResult) {}

// ---- delete, set, members --------------------------------------------------------------------------------

void RoomClient::DeleteRoom(TypedCallback<core::message::DeleteResponse> onSuccess, FailureCallback onFailure,
                            RequestTimeout timeout)
{
    auto message = std::make_shared<core::message::DeleteMessage>(m_modelClass);
    const std::shared_ptr<model::Room> room = GetRoomData()->GetRoom();
    if (room == nullptr)
    {
        FailNotRoomMember(message, onFailure);
        return;
    }
    message->m_primaryKey = room->GetPrimaryKey();
    Delete(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void RoomClient::OnDeleteResponse(RequestResult<std::shared_ptr<core::message::DeleteResponse>> result)
{
    const std::shared_ptr<model::Room> room = GetRoomData()->GetRoom();
    // Same match as for a leave answer: if the room was already reset, or another one has been
    // entered, nothing changes and no event is raised.
    if (room == nullptr || room->GetPrimaryKey() != result.message->m_primaryKey)
    {
        return;
    }
    ResetRoomState();
    m_roomDeleted.Invoke(RoomDeletedEventArgs{room});
}

void RoomClient::SetRoom(core::util::PropertyMap properties,
                         TypedCallback<core::message::SetResponse> onSuccess, FailureCallback onFailure,
                         RequestTimeout timeout)
{
    const std::shared_ptr<model::Room> room = GetRoomData()->GetRoom();
    if (room == nullptr)
    {
        // This message exists only to accompany the failure; it carries the room class but neither
        // the key nor the properties.
        FailNotRoomMember(std::make_shared<core::message::SetMessage>(m_modelClass), onFailure);
        return;
    }
    SetRoom(room->GetPrimaryKey(), std::move(properties), std::move(onSuccess), std::move(onFailure),
            std::move(timeout));
}

// Takes the id as given, without asking whether the client is in that room. The membership check
// belongs to the overload without an id, which ends up here with the current room's key.
void RoomClient::SetRoom(std::int64_t roomId, core::util::PropertyMap properties,
                         TypedCallback<core::message::SetResponse> onSuccess, FailureCallback onFailure,
                         RequestTimeout timeout)
{
    auto message = std::make_shared<core::message::SetMessage>(m_modelClass);
    message->m_primaryKey = roomId;
    message->m_properties = std::move(properties);
    Set(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void RoomClient::OnSetResponse(RequestResult<std::shared_ptr<core::message::SetResponse>> result)
{
    // The new values are taken from the request that was sent, not from the answer, so the request
    // must still be a SetMessage. With no properties there is nothing to apply, and the event is
    // skipped as well.
    const auto request = std::dynamic_pointer_cast<core::message::SetMessage>(result.request);
    if (request == nullptr || request->m_properties.empty())
    {
        return;
    }
    const std::shared_ptr<model::Room> room = GetRoomData()->GetRoom();
    if (room != nullptr && room->GetPrimaryKey() == request->m_primaryKey)
    {
        // Changes the stored room object in place, so whoever already holds a pointer to it sees
        // the new values.
        core::util::SetProperties(room, request->m_properties);
    }
    RaiseRoomSet(room);
}

void RoomClient::OnSetByResponse(RequestResult<std::shared_ptr<core::message::SetByResponse>> result)
{
    const std::shared_ptr<RoomData> data = GetRoomData();
    // Out of a room the whole answer is ignored, including its events.
    if (data->GetRoom() == nullptr)
    {
        return;
    }
    for (const auto& model : result.message->m_models.m_value)
    {
        const std::shared_ptr<model::Room> room = AcceptRoom(model, "SetBy");
        if (room == nullptr)
        {
            continue;
        }
        // Read again on each pass because a handler of the event below may leave or change the
        // room while the loop is running.
        const std::shared_ptr<model::Room> current = data->GetRoom();
        if (current != nullptr && current->GetPrimaryKey() == room->GetPrimaryKey())
        {
            // The current room is replaced by the received object, not merged with it. In room 7,
            // an answer with models 7 and 9 swaps the stored room for the new 7 and leaves it
            // alone for 9, but raises an event for each.
            data->SetRoom(room);
        }
        RaiseRoomSet(room);
    }
}

void RoomClient::RaiseRoomSet(std::shared_ptr<model::Room> room)
{
    m_roomSet.Invoke(RoomSetEventArgs{std::move(room)});
}

void RoomClient::GetRoomMembers(std::shared_ptr<message::RoomGetMembersMessage> message,
                                TypedCallback<message::RoomGetMembersResponse> onSuccess,
                                FailureCallback onFailure, RequestTimeout timeout)
{
    SendWithHandlers<message::RoomGetMembersResponse, RoomClient>(
        true, std::move(message), &RoomClient::OnRoomGetMembersResponse, &RoomClient::OnRoomGetMembersFailed,
        std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

// The answer does not refresh the member map; the list reaches only the caller's callback. A
// subclass that wants to store it can override this handler.
void RoomClient::OnRoomGetMembersResponse(RequestResult<std::shared_ptr<message::RoomGetMembersResponse>>) {}
void RoomClient::OnRoomGetMembersFailed(FailureResult) {}

void RoomClient::SetRoomMember(core::util::PropertyMap properties,
                               TypedCallback<message::RoomSetMemberResponse> onSuccess,
                               FailureCallback onFailure, RequestTimeout timeout)
{
    const std::shared_ptr<model::RoomMember> member = GetRoomData()->GetJoinedMember();
    if (member == nullptr)
    {
        FailNotRoomMember(std::make_shared<message::RoomSetMemberMessage>(m_memberClass), onFailure);
        return;
    }
    // The key passed on is that of the member record, not the room's key or the user id.
    SetRoomMember(member->GetPrimaryKey(), std::move(properties), std::move(onSuccess), std::move(onFailure),
                  std::move(timeout));
}

void RoomClient::SetRoomMember(std::int64_t memberId, core::util::PropertyMap properties,
                               TypedCallback<message::RoomSetMemberResponse> onSuccess,
                               FailureCallback onFailure, RequestTimeout timeout)
{
    auto message = std::make_shared<message::RoomSetMemberMessage>(m_memberClass);
    message->m_primaryKey = memberId;
    message->m_properties = std::move(properties);
    SetRoomMember(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

// The other two overloads end here, so a subclass that overrides this one sees their requests as
// well, except those that failed locally.
void RoomClient::SetRoomMember(std::shared_ptr<message::RoomSetMemberMessage> message,
                               TypedCallback<message::RoomSetMemberResponse> onSuccess,
                               FailureCallback onFailure, RequestTimeout timeout)
{
    SendWithHandlers<message::RoomSetMemberResponse, RoomClient>(
        true, std::move(message), &RoomClient::OnRoomSetMemberResponse, &RoomClient::OnRoomSetMemberFailed,
        std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void RoomClient::OnRoomSetMemberResponse(
    RequestResult<std::shared_ptr<message::RoomSetMemberResponse>> result)
{
    const auto request = std::dynamic_pointer_cast<message::RoomSetMemberMessage>(result.request);
    if (request == nullptr || request->m_properties.empty())
    {
        return;
    }
    const std::shared_ptr<model::RoomMember> member = GetRoomData()->GetJoinedMember();
    // Only the own member is updated from this answer; a request for another member's id changes
    // nothing here. The update is made in place, so it also shows in the member map as long as the
    // map holds the same object. No event is raised.
    if (member != nullptr && member->GetPrimaryKey() == request->m_primaryKey)
    {
        core::util::SetProperties(member, request->m_properties);
    }
}

void RoomClient::OnRoomSetMemberFailed(FailureResult) {}

// ---- relays
// ------------------------------------------------------------------------------------------------

namespace
{

// An unreliable relay may be dropped with its answer; without a deadline it would wait forever.
RequestTimeout RelayTimeout(bool reliable, RequestTimeout timeout, std::int64_t relayTimeoutMs)
{
    // A reliable relay keeps its time-out even when that is null. For an unreliable one, null,
    // zero and negative values all count as no deadline: with a time-out of 0 and a setting of
    // 5000 the result is 5000, while a time-out of 200 is kept.
    if (reliable || (timeout != nullptr && *timeout > 0))
    {
        return timeout;
    }
    return core::request::MakeTimeout(relayTimeoutMs);
}

} // namespace

// The settings are read at the moment of sending, so SetSettings affects later relays but not
// those already on their way. The other three relay methods follow the same pattern, each with its
// own response type and pair of handlers.
void RoomClient::SendRoomRelay(bool reliable, std::shared_ptr<message::RoomRelayMessage> message,
                               TypedCallback<message::RoomRelayResponse> onSuccess, FailureCallback onFailure,
                               RequestTimeout timeout)
{
    SendWithHandlers<message::RoomRelayResponse, RoomClient>(
        reliable, std::move(message), &RoomClient::OnRoomRelayResponse, &RoomClient::OnRoomRelayFailed,
        std::move(onSuccess), std::move(onFailure),
        RelayTimeout(reliable, std::move(timeout), m_settings.m_relayTimeoutMs));
}

void RoomClient::SendRoomDirectRelay(bool reliable, std::shared_ptr<message::RoomDirectRelayMessage> message,
                                     TypedCallback<message::RoomDirectRelayResponse> onSuccess,
                                     FailureCallback onFailure, RequestTimeout timeout)
{
    SendWithHandlers<message::RoomDirectRelayResponse, RoomClient>(
        reliable, std::move(message), &RoomClient::OnRoomDirectRelayResponse,
        &RoomClient::OnRoomDirectRelayFailed, std::move(onSuccess), std::move(onFailure),
        RelayTimeout(reliable, std::move(timeout), m_settings.m_relayTimeoutMs));
}

void RoomClient::SendRoomRelayCulled(bool reliable, std::shared_ptr<message::RoomRelayCulledMessage> message,
                                     TypedCallback<message::RoomRelayCulledResponse> onSuccess,
                                     FailureCallback onFailure, RequestTimeout timeout)
{
    SendWithHandlers<message::RoomRelayCulledResponse, RoomClient>(
        reliable, std::move(message), &RoomClient::OnRoomRelayCulledResponse,
        &RoomClient::OnRoomRelayCulledFailed, std::move(onSuccess), std::move(onFailure),
        RelayTimeout(reliable, std::move(timeout), m_settings.m_relayTimeoutMs));
}

void RoomClient::SendRoomDirectRelayCulled(bool reliable,
                                           std::shared_ptr<message::RoomDirectRelayCulledMessage> message,
                                           TypedCallback<message::RoomDirectRelayCulledResponse> onSuccess,
                                           FailureCallback onFailure, RequestTimeout timeout)
{
    SendWithHandlers<message::RoomDirectRelayCulledResponse, RoomClient>(
        reliable, std::move(message), &RoomClient::OnRoomDirectRelayCulledResponse,
        &RoomClient::OnRoomDirectRelayCulledFailed, std::move(onSuccess), std::move(onFailure),
        RelayTimeout(reliable, std::move(timeout), m_settings.m_relayTimeoutMs));
}

// Relay answers leave the room state alone, so this handler and the ones below are empty. They
// remain as points for a subclass to override, and the caller's callbacks are passed to the send
// separately.
void RoomClient::OnRoomRelayResponse(RequestResult<std::shared_ptr<message::RoomRelayResponse>>) {}
void RoomClient::OnRoomRelayFailed(FailureResult) {}
void RoomClient::OnRoomRelayCulledResponse(RequestResult<std::shared_ptr<message::RoomRelayCulledResponse>>)
{
}
void RoomClient::OnRoomRelayCulledFailed(FailureResult) {}
void RoomClient::OnRoomDirectRelayResponse(RequestResult<std::shared_ptr<message::RoomDirectRelayResponse>>)
{
}
void RoomClient::OnRoomDirectRelayFailed(FailureResult) {}
void RoomClient::OnRoomDirectRelayCulledResponse(
    RequestResult<std::shared_ptr<message::RoomDirectRelayCulledResponse>>)
{
}
void RoomClient::OnRoomDirectRelayCulledFailed(FailureResult) {}

} // namespace nolva::client::room
