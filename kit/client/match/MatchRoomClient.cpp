/*
 * Runs a client's membership in a match room: requests go out through the inherited send methods,
 * and incoming notifications update the cached room before the handlers hear of them. The
 * convenience overloads build a message and pass it to the overload that takes one, so each
 * request has a single sending path. Kicks and relays need a current room and stop early without
 * one. The joinable searches and counts add their own condition to the caller's, and the random
 * join chains such a search to a join. The room data is shared by all of this and is dereferenced
 * without a null check.
 */
#include "client/match/MatchRoomClient.h"

#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/Value.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "net/object/WrapperObjectImpl.h"

#include <utility>

namespace nolva::client::match
{

using client::room::message::RoomJoinResponse;
using core::request::FailureCallback;
using core::request::FailureResult;
using core::request::RequestResult;
using core::request::RequestTimeout;
using net::message::MessageChannel;
namespace filter = core::model::manager::filter;
namespace roommsg = client::room::message;

namespace
{

// The static local is looked up on the first call and shared by later ones, so the logging system
// is not touched during static initialisation.
const std::shared_ptr<net::logging::Logger>& GetLogger()
{
    static const std::shared_ptr<net::logging::Logger> logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.room");
    return logger;
}

// Lets the overloads that take only a member name share the path of those that take a full
// property map; "name" is the one property set.
core::util::PropertyMap NameProperties(const std::string& memberName)
{
    return {{"name", std::make_shared<net::object::StringObject>(memberName)}};
}

} // namespace

// The base gets null for its room data because this class holds the data itself and answers
// GetRoomData from m_matchRoomData. The listener receives a plain pointer to this client, which
// the destructor has to clear.
MatchRoomClient::MatchRoomClient(std::shared_ptr<MatchRoomData> matchRoomData,
                                 const net::object::MetaClass* roomClass,
                                 const net::object::MetaClass* memberClass)
    : RoomClient(nullptr, roomClass, memberClass), m_matchRoomData(std::move(matchRoomData)),
      m_matchRoomNotificationListener(std::make_shared<DefaultMatchRoomNotificationListener>(this))
{
    DeclareNotificationListener(m_matchRoomNotificationListener);
}

MatchRoomClient::MatchRoomClient(const net::object::MetaClass* roomClass,
                                 const net::object::MetaClass* memberClass)
    : MatchRoomClient(std::make_shared<DefaultMatchRoomData>(), roomClass, memberClass)
{
}

// The listener is shared and handed out by GetMatchRoomNotificationListener, so it can outlive the
// client; clearing it here keeps it from holding a pointer to a destroyed object.
MatchRoomClient::~MatchRoomClient() { m_matchRoomNotificationListener->ClearClient(); }

std::shared_ptr<client::room::RoomData> MatchRoomClient::GetRoomData() const { return m_matchRoomData; }

void MatchRoomClient::SetRoomData(std::shared_ptr<client::room::RoomData> roomData)
{
    // A null argument fails the cast as well, so it takes the same path as a wrong type: a
    // warning, and the present data stays.
    auto matchRoomData = std::dynamic_pointer_cast<MatchRoomData>(roomData);
    if (matchRoomData == nullptr)
    {
        NOLVA_LOG_WARN(GetLogger(),
                       "MatchRoomClient.SetRoomData: not a MatchRoomData, the room data is kept");
        return;
    }
    SetMatchRoomData(std::move(matchRoomData));
}

std::shared_ptr<MatchRoomData> MatchRoomClient::GetMatchRoomData() const { return m_matchRoomData; }

void MatchRoomClient::SetMatchRoomData(std::shared_ptr<MatchRoomData> matchRoomData)
{
    // Null is ignored without a warning. Letting it in would break the methods here that call
    // through GetMatchRoomData without a check.
    if (matchRoomData != nullptr)
    {
        m_matchRoomData = std::move(matchRoomData);
    }
}

std::shared_ptr<MatchRoomNotificationListener> MatchRoomClient::GetMatchRoomNotificationListener() const
{
    return m_matchRoomNotificationListener;
}

// Writes roomId only when it returns true. On false the failure has already been passed to
// FailNotRoomMember together with the callback, so a caller should just return and not report it a
// second time.
bool MatchRoomClient::CurrentRoomId(std::int64_t& roomId, const std::shared_ptr<net::object::Object>& request,
                                    const FailureCallback& onFailure) const
{
    const std::shared_ptr<room::model::MatchRoom> room = GetMatchRoomData()->GetMatchRoom();
    if (room == nullptr)
    {
        FailNotRoomMember(request, onFailure);
        return false;
    }
    roomId = room->GetPrimaryKey();
    return true;
}

// ---- create, join, kick
// ------------------------------------------------------------------------------------

void MatchRoomClient::CreateRoom(const core::util::PropertyMap& roomProperties,
                                 const core::util::PropertyMap& memberProperties,
                                 TypedCallback<core::message::CreateResponse> onSuccess,
                                 FailureCallback onFailure, RequestTimeout timeout)
{
    // The message is typed with the client's room class, so a client built for a derived room
    // class creates rooms of that class without further arguments.
    auto message = std::make_shared<roommsg::RoomCreateMessage>(m_modelClass);
    message->m_properties = roomProperties;
    message->m_roomMemberProperties = memberProperties;
    Create(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchRoomClient::CreateRoom(const core::util::PropertyMap& roomProperties, const std::string& memberName,
                                 TypedCallback<core::message::CreateResponse> onSuccess,
                                 FailureCallback onFailure, RequestTimeout timeout)
{
    CreateRoom(roomProperties, NameProperties(memberName), std::move(onSuccess), std::move(onFailure),
               std::move(timeout));
}

// The joins by room id all end here. Mind the argument order: a string in second place is the
// password when a property map follows, but the member name in the overloads that take a name.
void MatchRoomClient::JoinRoom(std::int64_t roomId, const std::string& password,
                               const core::util::PropertyMap& memberProperties,
                               TypedCallback<RoomJoinResponse> onSuccess, FailureCallback onFailure,
                               RequestTimeout timeout)
{
    auto message = std::make_shared<room::message::MatchRoomJoinMessage>(m_modelClass);
    message->m_primaryKey = roomId;
    // An empty password leaves m_password unset instead of sending an empty string, so the
    // overloads without a password can pass an empty one.
    if (!password.empty())
    {
        message->m_password = std::make_shared<net::object::StringObject>(password);
    }
    message->m_roomMemberProperties = memberProperties;
    // The conversion to the base pointer selects the overload that sends; the object behind it is
    // still a MatchRoomJoinMessage.
    JoinRoom(std::shared_ptr<roommsg::RoomJoinMessage>(std::move(message)), std::move(onSuccess),
             std::move(onFailure), std::move(timeout));
}

void MatchRoomClient::JoinRoom(std::int64_t roomId, const std::string& memberName,
                               const std::string& password, TypedCallback<RoomJoinResponse> onSuccess,
                               FailureCallback onFailure, RequestTimeout timeout)
{
    JoinRoom(roomId, password, NameProperties(memberName), std::move(onSuccess), std::move(onFailure),
             std::move(timeout));
}

void MatchRoomClient::JoinRoom(std::int64_t roomId, const core::util::PropertyMap& memberProperties,
                               TypedCallback<RoomJoinResponse> onSuccess, FailureCallback onFailure,
                               RequestTimeout timeout)
{
    // The empty string stands for no password and leads to the overload that builds the message.
    JoinRoom(roomId, std::string(), memberProperties, std::move(onSuccess), std::move(onFailure),
             std::move(timeout));
}

void MatchRoomClient::JoinRoom(std::int64_t roomId, const std::string& memberName,
                               TypedCallback<RoomJoinResponse> onSuccess, FailureCallback onFailure,
                               RequestTimeout timeout)
{
    JoinRoom(roomId, NameProperties(memberName), std::move(onSuccess), std::move(onFailure),
             std::move(timeout));
}

// Takes a finished message as it is and adds nothing to it. The RoomClient handlers are named here
// so that a join sent from this class gets the same response and failure handling as the base
// class defines.
void MatchRoomClient::JoinRoom(std::shared_ptr<roommsg::RoomJoinMessage> message,
                               TypedCallback<RoomJoinResponse> onSuccess, FailureCallback onFailure,
                               RequestTimeout timeout)
{
    SendWithHandlers<RoomJoinResponse, RoomClient>(true, std::move(message), &RoomClient::OnRoomJoinResponse,
                                                   &RoomClient::OnRoomJoinFailed, std::move(onSuccess),
                                                   std::move(onFailure), std::move(timeout));
}

void MatchRoomClient::KickMember(std::shared_ptr<core::UID> memberUid,
                                 TypedCallback<room::message::MatchRoomKickResponse> onSuccess,
                                 FailureCallback onFailure, RequestTimeout timeout)
{
    auto message = std::make_shared<room::message::MatchRoomKickMessage>(m_modelClass);
    message->m_kickedPlayerUid = std::move(memberUid);
    // The message is passed twice, once to be addressed and once as the request to report on
    // failure. This must come before the moves below, which would leave both the message and
    // onFailure empty. When it returns false, nothing is sent.
    if (!AddressCurrentRoom(*message, message, onFailure))
    {
        return;
    }
    KickMember(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchRoomClient::KickMember(std::shared_ptr<room::message::MatchRoomKickMessage> message,
                                 TypedCallback<room::message::MatchRoomKickResponse> onSuccess,
                                 FailureCallback onFailure, RequestTimeout timeout)
{
    SendWithHandlers<room::message::MatchRoomKickResponse, MatchRoomClient>(
        true, std::move(message), &MatchRoomClient::OnMatchRoomKickResponse,
        &MatchRoomClient::OnMatchRoomKickFailed, std::move(onSuccess), std::move(onFailure),
        std::move(timeout));
}

// Empty because the response to a kick changes no cached state here: neither the member list nor
// the member count is touched when the request succeeds.
void MatchRoomClient::OnMatchRoomKickResponse(
    RequestResult<std::shared_ptr<room::message::MatchRoomKickResponse>>)
{
}
void MatchRoomClient::OnMatchRoomKickFailed(FailureResult) {}

// ---- relays
// ------------------------------------------------------------------------------------------------

void MatchRoomClient::SendRoomRelay(bool reliable, std::shared_ptr<net::object::Object> messageToRelay,
                                    TypedCallback<roommsg::RoomRelayResponse> onSuccess,
                                    FailureCallback onFailure, RequestTimeout timeout)
{
    auto message = std::make_shared<roommsg::RoomRelayMessage>();
    message->m_messageToRelay = std::move(messageToRelay);
    // As with a kick, a missing current room ends the call here, before the relay is sent and
    // while onFailure is still intact.
    if (!AddressCurrentRoom(*message, message, onFailure))
    {
        return;
    }
    SendRoomRelay(reliable, std::move(message), std::move(onSuccess), std::move(onFailure),
                  std::move(timeout));
}

void MatchRoomClient::SendRoomDirectRelay(bool reliable, std::shared_ptr<core::UID> to,
                                          std::shared_ptr<net::object::Object> messageToRelay,
                                          TypedCallback<roommsg::RoomDirectRelayResponse> onSuccess,
                                          FailureCallback onFailure, RequestTimeout timeout)
{
    auto message = std::make_shared<roommsg::RoomDirectRelayMessage>();
    message->m_to = std::move(to);
    message->m_messageToRelay = std::move(messageToRelay);
    // The recipient and the payload are already in the message at this point, so the request
    // reported on failure is complete apart from its room.
    if (!AddressCurrentRoom(*message, message, onFailure))
    {
        return;
    }
    SendRoomDirectRelay(reliable, std::move(message), std::move(onSuccess), std::move(onFailure),
                        std::move(timeout));
}

// The unnamed first parameter has no effect: the send below passes true whatever the caller gave.
// The plain relay, by contrast, forwards the caller's choice.
void MatchRoomClient::SendRoomRelayCulled(bool, std::shared_ptr<net::object::Object> messageToRelay,
                                          std::int32_t cullingMode,
                                          TypedCallback<roommsg::RoomRelayCulledResponse> onSuccess,
                                          FailureCallback onFailure, RequestTimeout timeout)
{
    auto message = std::make_shared<roommsg::RoomRelayCulledMessage>();
    message->m_messageToRelay = std::move(messageToRelay);
    message->m_cullingMode = cullingMode;
    if (!AddressCurrentRoom(*message, message, onFailure))
    {
        return;
    }
    SendRoomRelayCulled(true, std::move(message), std::move(onSuccess), std::move(onFailure),
                        std::move(timeout));
}

// The flag is ignored here too, and true is passed on. Note that the culling mode comes before the
// payload in this signature, while SendRoomRelayCulled has it after.
void MatchRoomClient::SendRoomDirectRelayCulled(
    bool, std::shared_ptr<core::UID> to, std::int32_t cullingMode,
    std::shared_ptr<net::object::Object> messageToRelay,
    TypedCallback<roommsg::RoomDirectRelayCulledResponse> onSuccess, FailureCallback onFailure,
    RequestTimeout timeout)
{
    auto message = std::make_shared<roommsg::RoomDirectRelayCulledMessage>();
    message->m_to = std::move(to);
    message->m_cullingMode = cullingMode;
    message->m_messageToRelay = std::move(messageToRelay);
    if (!AddressCurrentRoom(*message, message, onFailure))
    {
        return;
    }
    SendRoomDirectRelayCulled(true, std::move(message), std::move(onSuccess), std::move(onFailure),
                              std::move(timeout));
}

// ---- notifications and events
// ------------------------------------------------------------------------------

void MatchRoomClient::OnRoomJoinNotification(std::shared_ptr<MessageChannel> channel,
                                             std::shared_ptr<roommsg::RoomJoinNotification> notification)
{
    // A member that is not accepted ends the handling completely: no list change, no count change
    // and no event.
    if (AcceptMember(notification->m_newlyJoinedMember, "RoomJoinNotification") == nullptr)
    {
        return;
    }
    const auto room = GetMatchRoomData()->GetMatchRoom();
    // The order of the operands matters: the member is added even when no room is cached. The
    // count follows only when the addition reports true, so going from 3 to 4 takes a member that
    // was really added.
    if (AddNotifiedMember(*notification) && room != nullptr)
    {
        ++room->m_memberCount;
    }
    // Raised after the update so that handlers read the new count, and raised even when the
    // addition reported false.
    RaiseRoomJoinNotification(std::move(channel), std::move(notification));
}

void MatchRoomClient::OnRoomLeaveNotification(std::shared_ptr<MessageChannel> channel,
                                              std::shared_ptr<roommsg::RoomLeaveNotification> notification)
{
    if (AcceptMember(notification->m_goneMember, "RoomLeaveNotification") == nullptr)
    {
        return;
    }
    // The room is fetched before the removal, so the count changes on the room that was cached
    // when the notification came in, whatever the removal does to the room data.
    const auto room = GetMatchRoomData()->GetMatchRoom();
    // Mirrors the join: the removal runs with or without a cached room, and only a removal that
    // reports true lowers the count, for example from 4 to 3.
    if (RemoveNotifiedMember(*notification) && room != nullptr)
    {
        --room->m_memberCount;
    }
    RaiseRoomLeaveNotification(std::move(channel), std::move(notification));
}

void MatchRoomClient::OnRoomSetNotification(std::shared_ptr<MessageChannel> channel,
                                            std::shared_ptr<roommsg::RoomSetNotification> notification)
{
    // A room that is refused or is not a MatchRoom gives null here, which only rules out the owner
    // event; the base handler still receives the notification.
    const auto incoming = std::dynamic_pointer_cast<room::model::MatchRoom>(
        AcceptRoom(notification->m_room, "RoomSetNotification"));
    const auto current = GetMatchRoomData()->GetMatchRoom();
    // Both owners must be known, so an owner appearing where none was cached raises nothing. Owner
    // A cached and owner B incoming does raise the event.
    if (incoming != nullptr && current != nullptr && incoming->m_ownerUid != nullptr &&
        current->m_ownerUid != nullptr && incoming->m_ownerUid->Compare(*current->m_ownerUid) != 0)
    {
        // Invoked before the base handler, so the cached room still shows the previous owner while
        // the notification carries the new one. Channel and notification are copied here because
        // the base call below still needs them.
        m_roomOwnerChangedHandlers.Invoke(
            core::NotificationEventArgs<std::shared_ptr<roommsg::RoomSetNotification>>(channel,
                                                                                       notification));
    }
    RoomClient::OnRoomSetNotification(std::move(channel), std::move(notification));
}

void MatchRoomClient::OnMatchRoomKickNotification(
    std::shared_ptr<MessageChannel> channel,
    std::shared_ptr<room::message::MatchRoomKickNotification> notification)
{
    // Reset first, so a handler that looks at the client finds the room state already cleared and
    // can start another join from there.
    ResetRoomState();
    // Keeps the client alive until Invoke returns, even if a handler releases the last outside
    // reference. It also means the client must be owned by a shared_ptr, since shared_from_this
    // throws otherwise.
    const std::shared_ptr<RequestClient> self = shared_from_this();
    m_matchRoomKickNotificationHandlers.Invoke(
        core::NotificationEventArgs<std::shared_ptr<room::message::MatchRoomKickNotification>>(
            std::move(channel), std::move(notification)));
}

MatchRoomClient::HandlerId MatchRoomClient::AddMatchRoomKickNotificationHandler(
    NotificationHandler<room::message::MatchRoomKickNotification> handler)
{
    // The returned id is the only handle for removing the handler later, so the caller has to keep
    // it.
    return m_matchRoomKickNotificationHandlers.Add(std::move(handler));
}

std::size_t MatchRoomClient::RemoveMatchRoomKickNotificationHandler(HandlerId id)
{
    return m_matchRoomKickNotificationHandlers.Remove(id);
}

MatchRoomClient::HandlerId
MatchRoomClient::AddRoomOwnerChangedHandler(NotificationHandler<roommsg::RoomSetNotification> handler)
{
    // These handlers run from OnRoomSetNotification, and only when the owner differs; ids from the
    // kick handler list do not belong here.
    return m_roomOwnerChangedHandlers.Add(std::move(handler));
}

std::size_t MatchRoomClient::RemoveRoomOwnerChangedHandler(HandlerId id)
{
    return m_roomOwnerChangedHandlers.Remove(id);
}

// ---- joinable search, count, random join ------------------------------------------------------------------

std::shared_ptr<filter::Condition> MatchRoomClient::GetJoinableCondition()
{
    // Both sides of the first test are fields of the same room: capacity 8 with memberCount 8 is
    // excluded, with memberCount 5 it passes. The isJoinable flag must be true as well.
    return std::make_shared<filter::And>(filter::ConditionVector{
        std::make_shared<filter::NotEquals>(std::make_shared<filter::Field>("capacity"),
                                            std::make_shared<filter::Field>("memberCount")),
        std::make_shared<filter::Equals>(
            std::make_shared<filter::Field>("isJoinable"),
            std::make_shared<filter::Value>(std::make_shared<net::object::BoolObject>(true)))});
}

std::shared_ptr<filter::Condition>
MatchRoomClient::MakeJoinableCondition(std::shared_ptr<filter::Condition> condition)
{
    // The caller's condition can only narrow the result, since both parts must hold. It is put
    // into the And unchecked, which is why the callers test for null first.
    return std::make_shared<filter::And>(
        filter::ConditionVector{GetJoinableCondition(), std::move(condition)});
}

void MatchRoomClient::SearchJoinableRooms(std::shared_ptr<core::message::SearchMessage> message,
                                          TypedCallback<core::message::SearchResponse> onSuccess,
                                          FailureCallback onFailure, RequestTimeout timeout)
{
    // Changes the caller's own message. A message passed in a second time gets the joinable test
    // wrapped around it again, which makes the condition longer but selects the same rooms.
    message->m_condition = message->m_condition != nullptr
                               ? MakeJoinableCondition(std::move(message->m_condition))
                               : GetJoinableCondition();
    Search(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchRoomClient::SearchJoinableRooms(std::shared_ptr<filter::Condition> condition,
                                          std::shared_ptr<filter::Order> order, std::int32_t limit,
                                          std::int32_t offset,
                                          TypedCallback<core::message::SearchResponse> onSuccess,
                                          FailureCallback onFailure, RequestTimeout timeout)
{
    auto message = std::make_shared<core::message::SearchMessage>(m_modelClass);
    // A null condition is fine here, because the message overload replaces it with the joinable
    // test alone; the order is passed on as given, null included.
    message->m_condition = std::move(condition);
    message->m_order = std::move(order);
    message->m_limit = limit;
    message->m_offset = offset;
    SearchJoinableRooms(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchRoomClient::SearchJoinableRooms(std::int32_t limit, std::int32_t offset,
                                          TypedCallback<core::message::SearchResponse> onSuccess,
                                          FailureCallback onFailure, RequestTimeout timeout)
{
    // Two plain nulls are enough here, as only one overload takes this many arguments.
    SearchJoinableRooms(nullptr, nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
                        std::move(timeout));
}

void MatchRoomClient::GetJoinableRoomCount(std::shared_ptr<core::message::GetCountMessage> message,
                                           TypedCallback<core::message::GetCountResponse> onSuccess,
                                           FailureCallback onFailure, RequestTimeout timeout)
{
    // The same rule as in SearchJoinableRooms, so a count and a search given equal conditions
    // select by the same test.
    message->m_condition = message->m_condition != nullptr
                               ? MakeJoinableCondition(std::move(message->m_condition))
                               : GetJoinableCondition();
    GetCount(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchRoomClient::GetJoinableRoomCount(std::shared_ptr<filter::Condition> condition,
                                           TypedCallback<core::message::GetCountResponse> onSuccess,
                                           FailureCallback onFailure, RequestTimeout timeout)
{
    auto message = std::make_shared<core::message::GetCountMessage>(m_modelClass);
    message->m_condition = std::move(condition);
    GetJoinableRoomCount(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchRoomClient::GetJoinableRoomCount(TypedCallback<core::message::GetCountResponse> onSuccess,
                                           FailureCallback onFailure, RequestTimeout timeout)
{
    // The null needs its type: a bare nullptr would fit both the message overload and the
    // condition overload, and the call would be ambiguous.
    GetJoinableRoomCount(std::shared_ptr<filter::Condition>(), std::move(onSuccess), std::move(onFailure),
                         std::move(timeout));
}

void MatchRoomClient::JoinRandomRoom(const std::string& memberName,
                                     std::shared_ptr<filter::Condition> condition,
                                     TypedCallback<RoomJoinResponse> onSuccess, FailureCallback onFailure,
                                     RequestTimeout timeout)
{
    // The search step holds the client weakly: it may run after the caller let the client go.
    const std::weak_ptr<MatchRoomClient> weakSelf =
        std::static_pointer_cast<MatchRoomClient>(shared_from_this());
    // Owns copies of the name, the callbacks and the timeout, because it runs after JoinRandomRoom
    // has returned.
    TypedCallback<core::message::SearchResponse> found =
        [weakSelf, memberName, onSuccess, onFailure,
         timeout](RequestResult<std::shared_ptr<core::message::SearchResponse>> result)
    {
        const std::shared_ptr<MatchRoomClient> self = weakSelf.lock();
        // With the client gone the chain ends silently: no join is sent and neither callback is
        // called.
        if (self == nullptr)
        {
            return;
        }
        const auto& models = result.message->m_modelCollection.m_value;
        // The emptiness test protects front(). An empty result and a first model that is not
        // accepted both give null and share the failure below.
        const auto room = models.empty() ? nullptr
                                         : std::dynamic_pointer_cast<core::model::Model>(
                                               self->AcceptRoom(models.front(), "JoinRandomRoom"));
        if (room == nullptr)
        {
            if (onFailure)
            {
                // No join was sent at this point, so the failure carries the channel and request
                // of the search. A caller that inspects the request must expect a search message
                // here.
                onFailure(FailureResult(std::move(result.channel), std::move(result.request), nullptr));
            }
            return;
        }
        // Joins without a password and makes one attempt: if this join fails, onFailure is told
        // and no other room is tried. The timeout is handed over anew, separately from the one the
        // search used.
        self->JoinRoom(room->GetPrimaryKey(), memberName, onSuccess, onFailure, timeout);
    };
    // Limit 1 at offset 0 asks for a single room, and with no order given the client does not
    // decide which match that is. A failed search reports straight to the caller's onFailure,
    // which is therefore copied and not moved.
    SearchJoinableRooms(std::move(condition), nullptr, 1, 0, std::move(found), onFailure, timeout);
}

void MatchRoomClient::JoinRandomRoom(const std::string& memberName, TypedCallback<RoomJoinResponse> onSuccess,
                                     FailureCallback onFailure, RequestTimeout timeout)
{
    // The null condition leaves the joinable test as the only filter.
    JoinRandomRoom(memberName, nullptr, std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

} // namespace nolva::client::match
