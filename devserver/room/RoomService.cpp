/*
 * Keeps the rooms in memory and serves the requests that create, join, leave, change, delete and
 * read them. A request goes from the handler table to its method, which checks everything first,
 * then changes m_rooms and m_memberRooms together, tells the change listeners, queues messages for
 * the members and returns its own answer. Queued messages wait in m_outbox until SendNotifications
 * sends them, so a request method sends nothing itself. A departure, whether a leave, a kick or a
 * closed connection, goes through RemoveMember, which also hands on the ownership and ends an
 * empty room.
 */
#include "devserver/room/RoomService.h"

#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "client/match/room/message/MatchRoomKickResponse.h"
#include "client/match/room/model/MatchRoom.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomDeleteNotification.h"
#include "client/room/message/RoomGetMembersMessage.h"
#include "client/room/message/RoomGetMembersResponse.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveFailedResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "client/room/message/RoomSetNotification.h"
#include "devserver/Crypto.h"
#include "devserver/DevServerLog.h"
#include "devserver/room/RoomParts.h"
#include "devserver/wire/AnswerBytes.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace nolva::devserver
{

using namespace room_parts;

// Members are initialised in the order the class declares them, so m_config must come before
// m_nextRoomId, and that before m_nextMemberId, which copies it. A first id of 0 or below becomes
// 1, so both ids start at 1; a first id of 500 starts both at 500.
RoomService::RoomService(RoomServiceConfig config, ConnectionLookup lookup, net::util::Clock clock)
    : m_config(std::move(config)), m_lookup(std::move(lookup)),
      m_nextRoomId(std::max<std::int64_t>(m_config.m_firstId, 1)), m_nextMemberId(m_nextRoomId),
      m_clock(std::move(clock))
{
}

// Enters the service's requests in the table, then a refusal for each pairing of them left over.
// The handlers hold this, so the service must stay where it is for as long as the table can call
// them. False when any entry was not taken.
bool RoomService::RegisterHandlers(HandlerTable& table)
{
    using room_message::RoomCreateMessage;
    using room_message::RoomGetMembersMessage;
    using room_message::RoomJoinMessage;
    using room_message::RoomLeaveMessage;
    using room_message::RoomSetMemberMessage;
    const MetaClass* room = RoomClass();
    const MetaClass* member = MemberClass();
    constexpr Access kLogin = Access::kNeedsLogin;
    m_refusals = Refusals(table);
    bool registered = true;
    // added is worked out before the call, so one failed Add does not stop the others; the result
    // only remembers that something failed.
    const auto add = [&](bool added) { registered = added && registered; };
    add(table.Add<RoomCreateMessage, core_message::CreateFailedResponse>(
        room, kLogin, [this](Connection& c, const RoomCreateMessage& r) { return Create(c, r); }));
    // A plain join carries no password and passes null, so it cannot enter a room that has one.
    add(table.Add<RoomJoinMessage, room_message::RoomJoinFailedResponse>(
        room, kLogin, [this](Connection& c, const RoomJoinMessage& r) { return Join(c, r, nullptr); }));
    add(table.Add<match_message::MatchRoomJoinMessage, room_message::RoomJoinFailedResponse>(
        room, kLogin,
        [this](Connection& c, const match_message::MatchRoomJoinMessage& r)
        { return Join(c, r, r.m_password); }));
    add(table.Add<RoomLeaveMessage, room_message::RoomLeaveFailedResponse>(
        room, kLogin, [this](Connection& c, const RoomLeaveMessage& r) { return Leave(c, r); }));
    add(table.Add<core_message::SetMessage, core_message::SetFailedResponse>(
        room, kLogin, [this](Connection& c, const core_message::SetMessage& r) { return SetRoom(c, r); }));
    add(table.Add<RoomSetMemberMessage, room_message::RoomSetMemberFailedResponse>(
        member, kLogin, [this](Connection& c, const RoomSetMemberMessage& r) { return SetMember(c, r); }));
    add(table.Add<core_message::DeleteMessage, core_message::DeleteFailedResponse>(
        room, kLogin, [this](Connection& c, const core_message::DeleteMessage& r) { return Delete(c, r); }));
    add(table.Add<match_message::MatchRoomKickMessage, match_message::MatchRoomKickFailedResponse>(
        room, kLogin,
        [this](Connection& c, const match_message::MatchRoomKickMessage& r) { return Kick(c, r); }));
    add(table.Add<RoomGetMembersMessage, core_message::DefaultFailureMessage>(
        room, kLogin, [this](Connection& c, const RoomGetMembersMessage& r) { return GetMembers(c, r); }));
    add(table.Add<core_message::GetMessage_, core_message::DefaultFailureMessage>(
        room, kLogin, [this](Connection& c, const core_message::GetMessage_& r) { return Get(c, r); }));
    add(table.Add<core_message::SearchMessage, core_message::SearchFailedResponse>(
        room, kLogin, [this](Connection& c, const core_message::SearchMessage& r) { return Search(c, r); }));
    add(table.Add<core_message::GetCountMessage, core_message::DefaultFailureMessage>(
        room, kLogin, [this](Connection& c, const core_message::GetCountMessage& r) { return Count(c, r); }));
    add(RegisterRelays(table));
    // Every other pairing of these requests with the room or member class is none the service serves:
    // answered here with 8, so that the record store never keeps rooms or members of its own.
    const MetaClass* requests[] = {
        MetaClassT<RoomCreateMessage>::GetInstance(),
        MetaClassT<RoomJoinMessage>::GetInstance(),
        MetaClassT<match_message::MatchRoomJoinMessage>::GetInstance(),
        MetaClassT<RoomLeaveMessage>::GetInstance(),
        MetaClassT<RoomSetMemberMessage>::GetInstance(),
        MetaClassT<RoomGetMembersMessage>::GetInstance(),
        MetaClassT<match_message::MatchRoomKickMessage>::GetInstance(),
        MetaClassT<core_message::CreateMessage>::GetInstance(),
        MetaClassT<core_message::GetMessage_>::GetInstance(),
        MetaClassT<core_message::GetCountMessage>::GetInstance(),
        MetaClassT<core_message::SetMessage>::GetInstance(),
        MetaClassT<core_message::SetByMessage>::GetInstance(),
        MetaClassT<core_message::DeleteMessage>::GetInstance(),
        MetaClassT<core_message::DeleteByMessage>::GetInstance(),
        MetaClassT<core_message::SearchMessage>::GetInstance(),
    };
    const MessageHandler refuse = m_refusals.RefuseEvery(codes::IncorrectMessageType);
    // The match-room classes the served ones derive from are no rooms of this server either: without
    // these keys their requests would reach the record store, which would keep rooms of its own.
    const MetaClass* parameters[] = {room, member,
                                     MetaClassT<client::match::room::model::MatchRoom>::GetInstance(),
                                     MetaClassT<client::match::room::model::MatchRoomMember>::GetInstance()};
    for (const MetaClass* request : requests)
    {
        for (const MetaClass* parameter : parameters)
        {
            // RoomSetMemberMessage is served with the member class and the others with the room
            // class, but the three messages excluded here have no handler with either. Of the 15
            // requests times 4 classes, 12 pairs are served and 48 get the refusal. A handler
            // added above must fit this rule, or its pair is added twice.
            const bool served =
                parameter == (request == MetaClassT<RoomSetMemberMessage>::GetInstance() ? member : room) &&
                request != MetaClassT<core_message::CreateMessage>::GetInstance() &&
                request != MetaClassT<core_message::SetByMessage>::GetInstance() &&
                request != MetaClassT<core_message::DeleteByMessage>::GetInstance();
            if (!served)
            {
                add(table.Add(request, {parameter}, kLogin, refuse));
            }
        }
    }
    return registered;
}

// Keeps a plain pointer and does not own it: a listener has to be removed before it is destroyed.
// Null and a listener already present are ignored, so none is called twice for one event.
void RoomService::AddChangeListener(RoomChangeListener* listener)
{
    if (listener != nullptr &&
        std::find(m_changeListeners.begin(), m_changeListeners.end(), listener) == m_changeListeners.end())
    {
        m_changeListeners.push_back(listener);
    }
}

// Not to be called from inside a listener's call, as the loops over m_changeListeners would then
// run on changed storage. An unknown listener is no error.
void RoomService::RemoveChangeListener(RoomChangeListener* listener)
{
    std::erase(m_changeListeners, listener);
}

// The view for the server's other services. A null connection skips the transport test; with one,
// a room of another transport counts as missing. On false, owner and members keep what they held.
// The uids are the stored objects, shared and not copied, and must not be changed.
bool RoomService::GetMembers(const Connection* connection, std::int64_t roomId,
                             std::shared_ptr<client::core::UID>& owner, std::vector<MemberRef>& members) const
{
    const auto found = m_rooms.find(roomId);
    if (found == m_rooms.end() ||
        (connection != nullptr && found->second.transport != connection->GetTransport()))
    {
        return false;
    }
    owner = found->second.model->m_ownerUid;
    members.clear();
    members.reserve(found->second.members.size());
    for (const Member& member : found->second.members)
    {
        members.push_back(MemberRef{member.connectionId, member.model->m_uid});
    }
    return true;
}

void RoomService::Queue(std::uint64_t connectionId, std::shared_ptr<Object> message)
{
    m_outbox.push_back(Outgoing{connectionId, std::move(message), {}, {}});
}

// The null message marks an entry with encoded bytes; SendNotifications then reads the receivers
// and not the 0 in the connection's place.
void RoomService::QueueEncoded(std::vector<std::uint64_t> connectionIds, std::vector<char> body)
{
    m_outbox.push_back(Outgoing{0, nullptr, std::move(connectionIds), std::move(body)});
}

void RoomService::Notify(const Room& room, const std::shared_ptr<Object>& message, std::int64_t exceptMember)
{
    for (const Member& member : room.members)
    {
        if (member.model->m_primaryKey != exceptMember)
        {
            Queue(member.connectionId, message);
        }
    }
}

// Callers bring the model up to date first: listeners get the stored model itself, with its count,
// owner and password flag as they are now.
void RoomService::Changed(const Room& room) const
{
    for (RoomChangeListener* listener : m_changeListeners)
    {
        listener->OnRoomChanged(room.transport, *room.model, room.hasPassword);
    }
}

void RoomService::Removed(Transport transport, std::int64_t roomId) const
{
    for (RoomChangeListener* listener : m_changeListeners)
    {
        listener->OnRoomRemoved(transport, roomId);
    }
}

void RoomService::SendNotifications()
{
    // A send cannot add to the outbox, but the swap keeps that true whatever a transport does.
    std::vector<Outgoing> outbox;
    outbox.swap(m_outbox);
    const auto send = [this](std::uint64_t connectionId, const auto& sendOne, const std::string& what)
    {
        // Looked up only now, because the connection may have closed since the message was queued.
        // One that is gone or closing is skipped in silence; a failed send is logged and the rest
        // still go out.
        Connection* connection = m_lookup ? m_lookup(connectionId) : nullptr;
        if (connection != nullptr && !connection->IsClosing() && !sendOne(*connection))
        {
            NOLVA_LOG_WARN(DevServerLogger(), "connection " << connectionId << ": " << what << " not sent");
        }
    };
    for (const Outgoing& outgoing : outbox)
    {
        if (outgoing.message != nullptr)
        {
            send(
                outgoing.connectionId, [&](Connection& c) { return c.Send(outgoing.message); },
                outgoing.message->GetMetaClass()->GetDisplayName());
            continue;
        }
        for (const std::uint64_t receiver : outgoing.receivers)
        {
            send(
                receiver, [&](Connection& c) { return c.SendEncoded(outgoing.encoded); },
                "relay notification");
        }
    }
}

// Drops the connection's relay state, takes its members out of their rooms and sends the
// notifications this queued. The ids are gathered first because RemoveMember can erase a room,
// which would break a walk over m_rooms.
void RoomService::OnConnectionClosed(const Connection& connection)
{
    m_relaySenders.erase(connection.GetId());
    std::vector<std::int64_t> joined;
    for (const auto& [id, room] : m_rooms)
    {
        for (const Member& member : room.members)
        {
            if (member.connectionId == connection.GetId())
            {
                joined.push_back(id);
            }
        }
    }
    for (const std::int64_t id : joined)
    {
        const auto room = m_rooms.find(id);
        if (room == m_rooms.end())
        {
            continue;
        }
        const auto& members = room->second.members;
        const auto found =
            std::find_if(members.begin(), members.end(),
                         [&](const Member& member) { return member.connectionId == connection.GetId(); });
        if (found != members.end())
        {
            RemoveMember(room, static_cast<std::size_t>(found - members.begin()), false);
        }
    }
    SendNotifications();
}

// A room of another transport is treated as one that does not exist, so clients of one transport
// can neither see nor enter the rooms of another.
RoomService::RoomMap::iterator RoomService::FindRoom(const Connection& connection, std::int64_t roomId)
{
    const auto found = m_rooms.find(roomId);
    return found != m_rooms.end() && found->second.transport == connection.GetTransport() ? found
                                                                                          : m_rooms.end();
}

// Gives the position in the member list, or npos. It holds only until the list changes, as an
// erase moves the later members down.
std::size_t RoomService::FindMember(const Room& room, const client::core::UID& uid)
{
    for (std::size_t i = 0; i < room.members.size(); ++i)
    {
        if (SameUid(room.members[i].model->m_uid, uid))
        {
            return i;
        }
    }
    return std::string::npos;
}

// Runs the shared tests in a fixed order and returns the first failing code, or 0. Rely on found
// only after 0, and on index only when need was kMember or kOwner. A stranger asking for something
// of the owner's gets NotRoomMember, not NotRoomOwner, since membership comes first.
std::int32_t RoomService::Check(const Connection& connection, std::int64_t roomId, Need need,
                                RoomMap::iterator& found, std::size_t& index)
{
    if (const std::int32_t admission = RoomAdmission(connection); admission != 0)
    {
        return admission;
    }
    found = FindRoom(connection, roomId);
    if (found == m_rooms.end())
    {
        return RoomErrorCode::RoomNotFound;
    }
    if (need == Need::kRoom)
    {
        return 0;
    }
    index = FindMember(found->second, *connection.GetUid());
    if (index == std::string::npos)
    {
        return RoomErrorCode::NotRoomMember;
    }
    if (need == Need::kOwner && !SameUid(found->second.model->m_ownerUid, *connection.GetUid()))
    {
        return RoomErrorCode::NotRoomOwner;
    }
    return 0;
}

// Takes one member out and settles everything that follows: the notices, the owner and the end of
// an empty room. The room may be erased here, so callers must not use their iterator, or a
// reference into the room, afterwards.
void RoomService::RemoveMember(RoomMap::iterator room, std::size_t index, bool kicked)
{
    Room& entry = room->second;
    // Copied because the erase destroys the entry, while its id, uid and connection are still
    // needed below.
    const Member gone = entry.members[index];
    entry.members.erase(entry.members.begin() + static_cast<std::ptrdiff_t>(index));
    m_memberRooms.erase(gone.model->m_primaryKey);
    // The kicked user is told directly, since Notify goes through the list it has just left.
    if (kicked)
    {
        auto notification = std::make_shared<match_message::MatchRoomKickNotification>(RoomClass());
        notification->m_roomId = room->first;
        Queue(gone.connectionId, std::move(notification));
    }
    if (entry.members.empty())
    {
        NOLVA_LOG_INFO(DevServerLogger(), "room " << room->first << " deleted, its last member left");
        // Taken out before the erase, which destroys entry and makes room invalid. Nobody is left
        // to notify, so only the listeners hear of the end; they are called with the room already
        // gone.
        const std::int64_t roomId = room->first;
        const Transport transport = entry.transport;
        m_rooms.erase(room);
        Removed(transport, roomId);
        return;
    }
    // Set before the copies and the listener call below, which carry the count.
    entry.model->m_memberCount = static_cast<std::int32_t>(entry.members.size());
    auto leave = std::make_shared<room_message::RoomLeaveNotification>(RoomClass());
    leave->m_primaryKey = room->first;
    leave->m_goneMember = CopyOf(*gone.model);
    Notify(entry, leave);
    if (gone.model->m_uid != nullptr && SameUid(entry.model->m_ownerUid, *gone.model->m_uid))
    {
        // The list keeps the order of joining, so the member longest in the room becomes owner:
        // when A leaves a room of A, B, C, the front is B.
        entry.model->m_ownerUid = entry.members.front().model->m_uid;
        auto set = std::make_shared<room_message::RoomSetNotification>(RoomClass());
        set->m_room = CopyOf(*entry.model);
        Notify(entry, set);
    }
    // After the change of owner, so listeners hear the room once, in its final form.
    Changed(entry);
    if (gone.model->m_uid != nullptr)
    {
        for (RoomChangeListener* listener : m_changeListeners)
        {
            listener->OnMemberLeft(room->first, *gone.model->m_uid);
        }
    }
}

// Makes a room with the caller as owner and first member. All tests and both models come before
// the first id is taken, so a refused create uses up no id and leaves no trace in the maps.
RoomService::Answer RoomService::Create(Connection& connection,
                                        const room_message::RoomCreateMessage& request)
{
    if (const std::int32_t admission = RoomAdmission(connection); admission != 0)
    {
        return m_refusals.Refuse(request, admission, kNotAdmitted);
    }
    if (!request.m_joinImmediately)
    {
        // A room its creator does not join would have no member to delete it, and stay for ever.
        return m_refusals.Refuse(request, codes::InvalidPropertySetting, "a room's creator must join it");
    }
    if (m_rooms.size() >= m_config.m_maxRooms)
    {
        return m_refusals.Refuse(request, RoomErrorCode::MaxRoomCountReached,
                                 std::to_string(m_rooms.size()) + " rooms already");
    }
    // Tested before the increments below, which would overflow a signed number at the maximum; the
    // maximum itself is thus never given out.
    if (m_nextRoomId == std::numeric_limits<std::int64_t>::max() ||
        m_nextMemberId == std::numeric_limits<std::int64_t>::max())
    {
        return m_refusals.Refuse(request, codes::InternalError, "no id left");
    }
    RoomModel fresh;
    // The starting values for what the request leaves out; ChangedRoom applies the request's
    // properties over them.
    fresh.m_capacity = 8;
    fresh.m_isJoinable = true;
    fresh.m_state = 0;
    std::shared_ptr<RoomModel> room;
    std::optional<std::string> password;
    StoreError failure = ChangedRoom(fresh, request.m_properties, 1, m_config, room, password);
    std::shared_ptr<MemberModel> member;
    if (!failure.Failed())
    {
        failure = ChangedMember(MemberModel(), request.m_roomMemberProperties, m_config, member);
    }
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure.code, failure.detail);
    }
    const std::int64_t roomId = m_nextRoomId++;
    room->m_primaryKey = roomId;
    room->m_ownerUid = connection.GetUid();
    room->m_memberCount = 1;
    member->m_primaryKey = m_nextMemberId++;
    member->m_uid = connection.GetUid();
    member->m_roomId = roomId;
    Room& entry = m_rooms[roomId];
    entry.transport = connection.GetTransport();
    entry.model = room;
    // A nil or empty password makes an open room, the same as giving none.
    entry.hasPassword = password.has_value() && !password->empty();
    entry.password = entry.hasPassword ? *password : std::string();
    entry.members.push_back(Member{connection.GetId(), member});
    m_memberRooms[member->m_primaryKey] = roomId;
    Changed(entry);

    auto response = AnswerTo<room_message::RoomCreateResponse>(request, RoomClass());
    // Copies, as later joins and leaves change the stored model in place.
    response->m_model = CopyOf(*room);
    response->m_roomMember = CopyOf(*member);
    return response;
}

// Adds the caller to a room. Nothing is changed until every test has passed, in the order already
// inside, closed, full, wrong password, so a join with a wrong password to a full room hears that
// it is full.
RoomService::Answer RoomService::Join(Connection& connection, const room_message::RoomJoinMessage& request,
                                      const std::shared_ptr<net::object::StringObject>& password)
{
    const long long roomId = request.m_primaryKey;
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kRoom, found, index); code != 0)
    {
        return m_refusals.Refuse(request, code, {}, roomId);
    }
    Room& room = found->second;
    if (FindMember(room, *connection.GetUid()) != std::string::npos)
    {
        return m_refusals.Refuse(request, RoomErrorCode::AlreadyInRoom, {}, roomId);
    }
    if (!room.model->m_isJoinable)
    {
        return m_refusals.Refuse(request, RoomErrorCode::RoomNotJoinable, {}, roomId);
    }
    // With a capacity of 4, a fourth member gets in while 3 are there and a fifth is refused at 4.
    // The cast cannot wrap because ChangedRoom admits no capacity below 1.
    if (room.members.size() >= static_cast<std::size_t>(room.model->m_capacity))
    {
        return m_refusals.Refuse(request, RoomErrorCode::RoomFullOfMembers, {}, roomId);
    }
    // A join that gives no password fails here just as a wrong one does; for an open room whatever
    // was given is ignored.
    if (room.hasPassword &&
        (password == nullptr || !crypto::ConstantTimeEquals(password->m_value, room.password)))
    {
        return m_refusals.Refuse(request, RoomErrorCode::WrongRoomPassword, {}, roomId);
    }
    if (m_nextMemberId == std::numeric_limits<std::int64_t>::max())
    {
        return m_refusals.Refuse(request, codes::InternalError, "no member id left", roomId);
    }
    std::shared_ptr<MemberModel> member;
    const StoreError failure = ChangedMember(MemberModel(), request.m_roomMemberProperties, m_config, member);
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure.code, failure.detail, roomId);
    }
    // Asked last, when nothing but another listener can still refuse. A listener's 0 is therefore
    // no promise of a join, which OnMemberJoined confirms later.
    for (RoomChangeListener* listener : m_changeListeners)
    {
        std::string detail;
        if (const std::int32_t code = listener->AdmitJoin(roomId, connection.GetId(), detail); code != 0)
        {
            return m_refusals.Refuse(request, code, detail, roomId);
        }
    }
    // From here on nothing refuses. The list, the stored count and m_memberRooms change together,
    // as SetMember finds a member's room only through that map.
    member->m_primaryKey = m_nextMemberId++;
    member->m_uid = connection.GetUid();
    member->m_roomId = roomId;
    room.members.push_back(Member{connection.GetId(), member});
    room.model->m_memberCount = static_cast<std::int32_t>(room.members.size());
    m_memberRooms[member->m_primaryKey] = roomId;
    Changed(room);

    auto response = std::make_shared<room_message::RoomJoinResponse>(RoomClass(), MemberClass());
    response->m_requestId = request.m_requestId;
    response->m_room = CopyOf(*room.model);
    response->m_joinedMember = CopyOf(*member);
    for (const Member& other : room.members)
    {
        if (other.model != member)
        {
            response->m_otherRoomMembers.m_value.push_back(CopyOf(*other.model));
        }
    }
    auto notification = std::make_shared<room_message::RoomJoinNotification>(RoomClass());
    notification->m_primaryKey = roomId;
    notification->m_newlyJoinedMember = CopyOf(*member);
    Notify(room, notification, member->m_primaryKey);
    for (RoomChangeListener* listener : m_changeListeners)
    {
        listener->OnMemberJoined(roomId, connection.GetId());
    }
    return response;
}

// The member is off the list before the leave notification is queued, so it gets only the answer.
// When the last member leaves, the room ends with it and the answer is the same.
RoomService::Answer RoomService::Leave(Connection& connection, const room_message::RoomLeaveMessage& request)
{
    const long long roomId = request.m_primaryKey;
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kMember, found, index); code != 0)
    {
        return m_refusals.Refuse(request, code, {}, roomId);
    }
    auto response = AnswerTo<room_message::RoomLeaveResponse>(request, RoomClass());
    response->m_primaryKey = roomId;
    RemoveMember(found, index, false);
    return response;
}

// Ends the room at once for everybody; unlike a leave, it hands no ownership on. The listeners
// hear OnRoomRemoved alone, with no OnMemberLeft for each member.
RoomService::Answer RoomService::Delete(Connection& connection, const core_message::DeleteMessage& request)
{
    const long long roomId = request.m_primaryKey;
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kOwner, found, index); code != 0)
    {
        return m_refusals.Refuse(request, code, {}, roomId);
    }
    Room& room = found->second;
    auto response = AnswerTo<core_message::DeleteResponse>(request, RoomClass());
    response->m_primaryKey = roomId;
    auto notification = std::make_shared<room_message::RoomDeleteNotification>(RoomClass());
    notification->m_primaryKey = roomId;
    Notify(room, notification, room.members[index].model->m_primaryKey);
    // RemoveMember is not used here, so the member ids have to be taken out of the map by hand.
    for (const Member& member : room.members)
    {
        m_memberRooms.erase(member.model->m_primaryKey);
    }
    const Transport transport = room.transport;
    m_rooms.erase(found);
    Removed(transport, roomId);
    return response;
}

// Puts a member out at the owner's wish. The kicked user gets a kick notification, the rest the
// same leave notification as for a leave, both through RemoveMember.
RoomService::Answer RoomService::Kick(Connection& connection,
                                      const match_message::MatchRoomKickMessage& request)
{
    const long long roomId = request.m_roomId;
    const auto refuse = [&](std::int32_t code, const std::string& detail = {})
    {
        std::shared_ptr<Object> failure = m_refusals.Refuse(request, code, detail);
        if (auto* typed = dynamic_cast<match_message::MatchRoomKickFailedResponse*>(failure.get()))
        {
            typed->m_roomId = roomId;
            typed->m_kickedPlayerUid = request.m_kickedPlayerUid;
        }
        return failure;
    };
    RoomMap::iterator found;
    std::size_t sender = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kOwner, found, sender); code != 0)
    {
        return refuse(code);
    }
    Room& room = found->second;
    // The owner cannot kick itself: that is a leave, and it would hear a kick from its own room.
    const std::size_t index =
        request.m_kickedPlayerUid != nullptr && !SameUid(request.m_kickedPlayerUid, *connection.GetUid())
            ? FindMember(room, *request.m_kickedPlayerUid)
            : std::string::npos;
    if (index == std::string::npos)
    {
        return refuse(RoomErrorCode::RoomMemberNotFound);
    }
    auto response = AnswerTo<match_message::MatchRoomKickResponse>(request, RoomClass());
    response->m_roomId = roomId;
    // Read before RemoveMember, after which index points at another member or past the end.
    response->m_kickedPlayerUid = room.members[index].model->m_uid;
    RemoveMember(found, index, true);
    return response;
}

RoomService::Answer RoomService::GetMembers(Connection& connection,
                                            const room_message::RoomGetMembersMessage& request)
{
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, request.m_primaryKey, Need::kMember, found, index);
        code != 0)
    {
        return m_refusals.Refuse(request, code);
    }
    auto response = AnswerTo<room_message::RoomGetMembersResponse>(request, MemberClass());
    for (const Member& member : found->second.members)
    {
        response->m_memberCollection.m_value.push_back(CopyOf(*member.model));
    }
    return response;
}

// Needs no membership, so a client can look at a room before joining it. The stored model holds no
// password, so the copy gives none away.
RoomService::Answer RoomService::Get(Connection& connection, const core_message::GetMessage_& request)
{
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, request.m_primaryKey, Need::kRoom, found, index);
        code != 0)
    {
        return m_refusals.Refuse(request, code);
    }
    auto response = AnswerTo<core_message::GetResponse>(request, RoomClass());
    response->m_model = CopyOf(*found->second.model);
    return response;
}

} // namespace nolva::devserver
