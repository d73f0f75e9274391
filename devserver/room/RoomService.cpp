#include "devserver/room/RoomService.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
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
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomDirectRelayResponse.h"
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
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "client/room/message/RoomSetMemberNotification.h"
#include "client/room/message/RoomSetMemberResponse.h"
#include "client/room/message/RoomSetNotification.h"
#include "devserver/wire/AnswerBytes.h"
#include "devserver/Crypto.h"
#include "devserver/DevServerLog.h"
#include "devserver/Faults.h"
#include "devserver/Refusal.h"
#include "devserver/wire/RelayWire.h"
#include "devserver/room/RpcRelayCheck.h"
#include "devserver/store/ConditionPlan.h"
#include "devserver/store/RecordCopy.h"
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

namespace
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace room_message = client::room::message;
namespace match_message = client::match::room::message;
using client::room::error::RoomErrorCode;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;
using RoomModel = client::match::room::model::CustomizableMatchRoom;
using MemberModel = client::match::room::model::CustomizableMatchRoomMember;
using store::Fail;
using store::StoreError;

const MetaClass* RoomClass() { return MetaClassT<RoomModel>::GetInstance(); }
const MetaClass* MemberClass() { return MetaClassT<MemberModel>::GetInstance(); }

// Names as the property maps give them, without "m_".
constexpr const char* kRoomFields[] = {"name", "capacity", "isJoinable", "password", "state",
                                       "key1", "key2",     "key3",       "key4",     "key5",
                                       "key6", "key7",     "key8",       "stringKey"};
constexpr const char* kRoomServerFields[] = {"primaryKey", "ownerUid", "memberCount"};
constexpr const char* kMemberFields[] = {"name"};
constexpr const char* kMemberServerFields[] = {"primaryKey", "uid", "roomId"};
constexpr std::string_view kFreeMap = "properties";

bool Contains(std::span<const char* const> names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string_view Bare(const std::string& name)
{
    const std::string_view view = name;
    return view.starts_with("m_") ? view.substr(2) : view;
}

bool SameUid(const std::shared_ptr<client::core::UID>& a, const client::core::UID& b)
{
    return a != nullptr && a->GetMetaClass() == b.GetMetaClass() && a->Compare(b) == 0;
}

// A copy through the object stream, sharing nothing with the stored model.
template <class T>
std::shared_ptr<T> CopyOf(const T& model)
{
    return std::dynamic_pointer_cast<T>(store::CopyRecord(model));
}

// The entries of a "properties" value merged key by key: a nil entry removes its key.
StoreError Merge(client::core::util::PropertyMap& target, const std::shared_ptr<Object>& value,
                 std::size_t maxEntries)
{
    if (value == nullptr)
    {
        return {};
    }
    const auto* map = dynamic_cast<const net::object::ObjectMapObject*>(value.get());
    if (map == nullptr)
    {
        return Fail(codes::InvalidPropertySetting, "\"properties\" takes a map");
    }
    for (const auto& [key, entry] : map->m_value)
    {
        const auto* name = dynamic_cast<const net::object::StringObject*>(key.get());
        if (name == nullptr)
        {
            return Fail(codes::InvalidPropertySetting, "a key of \"properties\" is not a text");
        }
        if (entry == nullptr)
        {
            target.erase(name->m_value);
        }
        else
        {
            target[name->m_value] = entry;
        }
    }
    if (target.size() > maxEntries)
    {
        return Fail(codes::InvalidPropertySetting,
                    "more than " + std::to_string(maxEntries) + " entries in \"properties\"");
    }
    return {};
}

// Applies the map to the target, a working copy: server-owned names 7, names outside the settable ones 6,
// values that do not fit 7. The password value, when the target has one, is handed out instead of set
// (nil when named with nil).
StoreError Apply(const std::shared_ptr<Object>& target, client::core::util::PropertyMap& freeMap,
                 const client::core::util::PropertyMap& properties, std::span<const char* const> settable,
                 std::span<const char* const> serverOwned, std::size_t maxEntries,
                 std::optional<std::shared_ptr<Object>>* password)
{
    for (const auto& [name, value] : properties)
    {
        const std::string_view bare = Bare(name);
        if (Contains(serverOwned, bare))
        {
            return Fail(codes::InvalidPropertySetting, "\"" + std::string(bare) + "\" is the server's");
        }
        if (bare == kFreeMap)
        {
            StoreError failure = Merge(freeMap, value, maxEntries);
            if (failure.Failed())
            {
                return failure;
            }
            continue;
        }
        if (!Contains(settable, bare))
        {
            return Fail(codes::NoSuchProperty, "no settable property \"" + std::string(bare) + "\"");
        }
        if (password != nullptr && bare == "password")
        {
            if (value != nullptr && dynamic_cast<const net::object::StringObject*>(value.get()) == nullptr)
            {
                return Fail(codes::InvalidPropertySetting, "\"password\" takes a text");
            }
            *password = value;
            continue;
        }
        const std::string property = "m_" + std::string(bare);
        switch (client::core::util::UpdatePropertyByName(target, target->GetMetaClass(), property, value))
        {
        case client::core::util::PropertyUpdate::NotFound:
            return Fail(codes::NoSuchProperty, "no property \"" + property + "\"");
        case client::core::util::PropertyUpdate::Rejected:
            return Fail(codes::InvalidPropertySetting, "a value that does not fit \"" + property + "\"");
        default: break;
        }
    }
    return {};
}

// 7 when a text the room or member would hold is longer than the bound.
StoreError CheckTextBytes(std::string_view field, std::size_t bytes, std::size_t maxBytes)
{
    if (bytes <= maxBytes)
    {
        return {};
    }
    return Fail(codes::InvalidPropertySetting, "\"" + std::string(field) + "\" of " + std::to_string(bytes) +
                                                   " bytes, above " + std::to_string(maxBytes));
}

// 7 when the free map, encoded (each key's bytes and each value as the object stream writes it), is
// larger than the bound.
StoreError CheckPropertyBytes(const client::core::util::PropertyMap& properties, std::size_t maxBytes)
{
    std::size_t bytes = 0;
    std::vector<char> encoded;
    for (const auto& [key, value] : properties)
    {
        if (!EncodePayload(value.get(), encoded))
        {
            return Fail(codes::InvalidPropertySetting, "a value of \"properties\" does not encode");
        }
        bytes += key.size() + encoded.size();
        if (bytes > maxBytes)
        {
            return Fail(codes::InvalidPropertySetting,
                        "\"properties\" of more than " + std::to_string(maxBytes) + " bytes");
        }
    }
    return {};
}

// 7 when the name or the free map of a room or member passes its byte bound.
StoreError CheckNameAndProperties(std::size_t nameBytes, const client::core::util::PropertyMap& properties,
                                  const RoomServiceConfig& config)
{
    StoreError failure = CheckTextBytes("name", nameBytes, config.m_maxTextBytes);
    return failure.Failed() ? failure : CheckPropertyBytes(properties, config.m_maxPropertyBytes);
}

// The room as the properties leave it. newPassword: unchanged when empty, "" for none.
StoreError ChangedRoom(const RoomModel& current, const client::core::util::PropertyMap& properties,
                       std::size_t memberCount, const RoomServiceConfig& config,
                       std::shared_ptr<RoomModel>& changed, std::optional<std::string>& newPassword)
{
    std::shared_ptr<RoomModel> working = CopyOf(current);
    if (working == nullptr)
    {
        return Fail(codes::InternalError, "a room could not be copied");
    }
    std::optional<std::shared_ptr<Object>> password;
    StoreError failure = Apply(working, working->m_properties, properties, kRoomFields, kRoomServerFields,
                               config.m_maxPropertyEntries, &password);
    if (!failure.Failed())
    {
        failure = CheckTextBytes("stringKey", working->m_stringKey.size(), config.m_maxTextBytes);
    }
    if (!failure.Failed() && password.has_value())
    {
        const auto* text = dynamic_cast<const net::object::StringObject*>(password->get());
        failure =
            CheckTextBytes("password", text != nullptr ? text->m_value.size() : 0, config.m_maxTextBytes);
    }
    if (!failure.Failed())
    {
        failure = CheckNameAndProperties(working->m_name != nullptr ? working->m_name->m_value.size() : 0,
                                         working->m_properties, config);
    }
    if (failure.Failed())
    {
        return failure;
    }
    if (working->m_capacity < 1 || working->m_capacity > config.m_maxCapacity)
    {
        return Fail(codes::InvalidPropertySetting, "capacity " + std::to_string(working->m_capacity) +
                                                       " is not from 1 to " +
                                                       std::to_string(config.m_maxCapacity));
    }
    if (static_cast<std::size_t>(working->m_capacity) < memberCount)
    {
        return Fail(codes::InvalidPropertySetting, "capacity " + std::to_string(working->m_capacity) +
                                                       " is below the " + std::to_string(memberCount) +
                                                       " members");
    }
    working->m_password = nullptr;
    // Detaches the room from the request's objects.
    changed = CopyOf(*working);
    if (changed == nullptr)
    {
        return Fail(codes::InvalidPropertySetting, "the room cannot be written to the object stream");
    }
    // A nil password is none, as "" is: the room opens to everyone.
    newPassword.reset();
    if (password.has_value())
    {
        const auto* text = dynamic_cast<const net::object::StringObject*>(password->get());
        newPassword = text != nullptr ? text->m_value : std::string();
    }
    return {};
}

StoreError ChangedMember(const MemberModel& current, const client::core::util::PropertyMap& properties,
                         const RoomServiceConfig& config, std::shared_ptr<MemberModel>& changed)
{
    std::shared_ptr<MemberModel> working = CopyOf(current);
    if (working == nullptr)
    {
        return Fail(codes::InternalError, "a member could not be copied");
    }
    StoreError failure = Apply(working, working->m_properties, properties, kMemberFields, kMemberServerFields,
                               config.m_maxPropertyEntries, nullptr);
    if (!failure.Failed())
    {
        failure = CheckNameAndProperties(working->m_name.size(), working->m_properties, config);
    }
    if (failure.Failed())
    {
        return failure;
    }
    changed = CopyOf(*working);
    if (changed == nullptr)
    {
        return Fail(codes::InvalidPropertySetting, "the member cannot be written to the object stream");
    }
    return {};
}

template <class Answer, class Request>
std::shared_ptr<Answer> AnswerTo(const Request& request, const MetaClass* parameterClass)
{
    auto answer = std::make_shared<Answer>(parameterClass);
    answer->m_requestId = request.GetRequestId();
    return answer;
}

// 0 when the connection may use rooms: 8 on the master listener, which serves no rooms; a permission
// refusal without a login (a server that requires none), as every uid the service keeps is a login's.
std::int32_t Admission(const Connection& connection)
{
    if (connection.GetTransport() == Transport::kMasterTcp)
    {
        return codes::IncorrectMessageType;
    }
    return connection.IsLoggedIn() ? 0 : codes::PermissionDenied;
}

constexpr const char* kNotAdmitted = "not a logged-in room connection";

} // namespace

RoomService::RoomService(RoomServiceConfig config, ConnectionLookup lookup, net::util::Clock clock)
    : m_config(std::move(config)), m_lookup(std::move(lookup)), m_clock(std::move(clock))
{
}

void RoomService::BeginRawRelay(const Object& request, std::span<const char> payload, bool badBody)
{
    m_rawRelay = RawRelay{&request, payload, badBody};
}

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
    bool registered = true;
    const auto add = [&](bool added) { registered = added && registered; };
    add(table.Add<RoomCreateMessage>(
        room, kLogin, [this](Connection& c, const RoomCreateMessage& r) { return Create(c, r); }));
    add(table.Add<RoomJoinMessage>(
        room, kLogin, [this](Connection& c, const RoomJoinMessage& r) { return Join(c, r, nullptr); }));
    add(table.Add<match_message::MatchRoomJoinMessage>(
        room, kLogin,
        [this](Connection& c, const match_message::MatchRoomJoinMessage& r)
        { return Join(c, r, r.m_password); }));
    add(table.Add<RoomLeaveMessage>(
        room, kLogin, [this](Connection& c, const RoomLeaveMessage& r) { return Leave(c, r); }));
    add(table.Add<core_message::SetMessage>(
        room, kLogin, [this](Connection& c, const core_message::SetMessage& r) { return SetRoom(c, r); }));
    add(table.Add<RoomSetMemberMessage>(
        member, kLogin, [this](Connection& c, const RoomSetMemberMessage& r) { return SetMember(c, r); }));
    add(table.Add<core_message::DeleteMessage>(
        room, kLogin, [this](Connection& c, const core_message::DeleteMessage& r) { return Delete(c, r); }));
    add(table.Add<match_message::MatchRoomKickMessage>(
        room, kLogin,
        [this](Connection& c, const match_message::MatchRoomKickMessage& r) { return Kick(c, r); }));
    add(table.Add<RoomGetMembersMessage>(
        room, kLogin, [this](Connection& c, const RoomGetMembersMessage& r) { return GetMembers(c, r); }));
    add(table.Add<core_message::GetMessage_>(
        room, kLogin, [this](Connection& c, const core_message::GetMessage_& r) { return Get(c, r); }));
    add(table.Add<core_message::SearchMessage>(
        room, kLogin, [this](Connection& c, const core_message::SearchMessage& r) { return Search(c, r); }));
    add(table.Add<core_message::GetCountMessage>(
        room, kLogin, [this](Connection& c, const core_message::GetCountMessage& r) { return Count(c, r); }));
    add(table.Add<room_message::RoomRelayMessage>(
        kLogin,
        [this](Connection& c, const room_message::RoomRelayMessage& r) {
            return Relay<room_message::RoomRelayMessage, room_message::RoomRelayResponse, false, false>(c, r);
        }));
    add(table.Add<room_message::RoomRelayCulledMessage>(
        kLogin,
        [this](Connection& c, const room_message::RoomRelayCulledMessage& r)
        {
            return Relay<room_message::RoomRelayCulledMessage, room_message::RoomRelayCulledResponse, false,
                         true>(c, r);
        }));
    add(table.Add<room_message::RoomDirectRelayMessage>(
        kLogin,
        [this](Connection& c, const room_message::RoomDirectRelayMessage& r)
        {
            return Relay<room_message::RoomDirectRelayMessage, room_message::RoomDirectRelayResponse, true,
                         false>(c, r);
        }));
    add(table.Add<room_message::RoomDirectRelayCulledMessage>(
        kLogin,
        [this](Connection& c, const room_message::RoomDirectRelayCulledMessage& r)
        {
            return Relay<room_message::RoomDirectRelayCulledMessage,
                         room_message::RoomDirectRelayCulledResponse, true, true>(c, r);
        }));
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
    const MessageHandler refuse = [](Connection&,
                                     const std::shared_ptr<Object>& message) -> std::shared_ptr<Object>
    {
        const std::optional<std::int32_t> requestId = RequestIdOf(*message);
        return requestId ? MakeFailure(*message, *requestId, codes::IncorrectMessageType) : nullptr;
    };
    // The match-room classes the served ones derive from are no rooms of this server either: without
    // these keys their requests would reach the record store, which would keep rooms of its own.
    const MetaClass* parameters[] = {room, member,
                                     MetaClassT<client::match::room::model::MatchRoom>::GetInstance(),
                                     MetaClassT<client::match::room::model::MatchRoomMember>::GetInstance()};
    for (const MetaClass* request : requests)
    {
        for (const MetaClass* parameter : parameters)
        {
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

void RoomService::AddChangeListener(RoomChangeListener* listener)
{
    if (listener != nullptr &&
        std::find(m_changeListeners.begin(), m_changeListeners.end(), listener) == m_changeListeners.end())
    {
        m_changeListeners.push_back(listener);
    }
}

void RoomService::RemoveChangeListener(RoomChangeListener* listener)
{
    std::erase(m_changeListeners, listener);
}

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

RoomService::RoomMap::iterator RoomService::FindRoom(const Connection& connection, std::int64_t roomId)
{
    const auto found = m_rooms.find(roomId);
    return found != m_rooms.end() && found->second.transport == connection.GetTransport() ? found
                                                                                          : m_rooms.end();
}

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

std::int32_t RoomService::Check(const Connection& connection, std::int64_t roomId, Need need,
                                RoomMap::iterator& found, std::size_t& index)
{
    if (const std::int32_t admission = Admission(connection); admission != 0)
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

void RoomService::RemoveMember(RoomMap::iterator room, std::size_t index, bool kicked)
{
    Room& entry = room->second;
    const Member gone = entry.members[index];
    entry.members.erase(entry.members.begin() + static_cast<std::ptrdiff_t>(index));
    m_memberRooms.erase(gone.model->m_primaryKey);
    if (kicked)
    {
        auto notification = std::make_shared<match_message::MatchRoomKickNotification>(RoomClass());
        notification->m_roomId = room->first;
        Queue(gone.connectionId, std::move(notification));
    }
    if (entry.members.empty())
    {
        NOLVA_LOG_INFO(DevServerLogger(), "room " << room->first << " deleted, its last member left");
        const std::int64_t roomId = room->first;
        const Transport transport = entry.transport;
        m_rooms.erase(room);
        Removed(transport, roomId);
        return;
    }
    entry.model->m_memberCount = static_cast<std::int32_t>(entry.members.size());
    auto leave = std::make_shared<room_message::RoomLeaveNotification>(RoomClass());
    leave->m_primaryKey = room->first;
    leave->m_goneMember = CopyOf(*gone.model);
    Notify(entry, leave);
    if (gone.model->m_uid != nullptr && SameUid(entry.model->m_ownerUid, *gone.model->m_uid))
    {
        entry.model->m_ownerUid = entry.members.front().model->m_uid;
        auto set = std::make_shared<room_message::RoomSetNotification>(RoomClass());
        set->m_room = CopyOf(*entry.model);
        Notify(entry, set);
    }
    Changed(entry);
    if (gone.model->m_uid != nullptr)
    {
        for (RoomChangeListener* listener : m_changeListeners)
        {
            listener->OnMemberLeft(room->first, *gone.model->m_uid);
        }
    }
}

RoomService::Answer RoomService::Create(Connection& connection,
                                        const room_message::RoomCreateMessage& request)
{
    if (const std::int32_t admission = Admission(connection); admission != 0)
    {
        return Refuse(request, admission, kNotAdmitted);
    }
    if (!request.m_joinImmediately)
    {
        // A room its creator does not join would have no member to delete it, and stay for ever.
        return Refuse(request, codes::InvalidPropertySetting, "a room's creator must join it");
    }
    if (m_rooms.size() >= m_config.m_maxRooms)
    {
        return Refuse(request, RoomErrorCode::MaxRoomCountReached,
                      std::to_string(m_rooms.size()) + " rooms already");
    }
    if (m_nextRoomId == std::numeric_limits<std::int64_t>::max() ||
        m_nextMemberId == std::numeric_limits<std::int64_t>::max())
    {
        return Refuse(request, codes::InternalError, "no id left");
    }
    RoomModel fresh;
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
        return Refuse(request, failure.code, failure.detail);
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
    entry.hasPassword = password.has_value() && !password->empty();
    entry.password = entry.hasPassword ? *password : std::string();
    entry.members.push_back(Member{connection.GetId(), member});
    m_memberRooms[member->m_primaryKey] = roomId;
    Changed(entry);

    auto response = AnswerTo<room_message::RoomCreateResponse>(request, RoomClass());
    response->m_model = CopyOf(*room);
    response->m_roomMember = CopyOf(*member);
    return response;
}

RoomService::Answer RoomService::Join(Connection& connection, const room_message::RoomJoinMessage& request,
                                      const std::shared_ptr<net::object::StringObject>& password)
{
    using Failure = room_message::RoomJoinFailedResponse;
    const long long roomId = request.m_primaryKey;
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kRoom, found, index); code != 0)
    {
        return Refuse<Failure>(request, code, {}, roomId);
    }
    Room& room = found->second;
    if (FindMember(room, *connection.GetUid()) != std::string::npos)
    {
        return Refuse<Failure>(request, RoomErrorCode::AlreadyInRoom, {}, roomId);
    }
    if (!room.model->m_isJoinable)
    {
        return Refuse<Failure>(request, RoomErrorCode::RoomNotJoinable, {}, roomId);
    }
    if (room.members.size() >= static_cast<std::size_t>(room.model->m_capacity))
    {
        return Refuse<Failure>(request, RoomErrorCode::RoomFullOfMembers, {}, roomId);
    }
    if (room.hasPassword &&
        (password == nullptr || !crypto::ConstantTimeEquals(password->m_value, room.password)))
    {
        return Refuse<Failure>(request, RoomErrorCode::WrongRoomPassword, {}, roomId);
    }
    if (m_nextMemberId == std::numeric_limits<std::int64_t>::max())
    {
        return Refuse<Failure>(request, codes::InternalError, "no member id left", roomId);
    }
    std::shared_ptr<MemberModel> member;
    const StoreError failure = ChangedMember(MemberModel(), request.m_roomMemberProperties, m_config, member);
    if (failure.Failed())
    {
        return Refuse<Failure>(request, failure.code, failure.detail, roomId);
    }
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

RoomService::Answer RoomService::Leave(Connection& connection, const room_message::RoomLeaveMessage& request)
{
    using Failure = room_message::RoomLeaveFailedResponse;
    const long long roomId = request.m_primaryKey;
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kMember, found, index); code != 0)
    {
        return Refuse<Failure>(request, code, {}, roomId);
    }
    auto response = AnswerTo<room_message::RoomLeaveResponse>(request, RoomClass());
    response->m_primaryKey = roomId;
    RemoveMember(found, index, false);
    return response;
}

RoomService::Answer RoomService::SetRoom(Connection& connection, const core_message::SetMessage& request)
{
    using Failure = core_message::SetFailedResponse;
    const long long roomId = request.m_primaryKey;
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kOwner, found, index); code != 0)
    {
        return Refuse<Failure>(request, code, {}, roomId);
    }
    Room& room = found->second;
    std::shared_ptr<RoomModel> changed;
    std::optional<std::string> password;
    const StoreError failure =
        ChangedRoom(*room.model, request.m_properties, room.members.size(), m_config, changed, password);
    if (failure.Failed())
    {
        return Refuse<Failure>(request, failure.code, failure.detail, roomId);
    }
    room.model = changed;
    if (password)
    {
        room.hasPassword = !password->empty();
        room.password = *password;
    }
    Changed(room);
    auto response = AnswerTo<core_message::SetResponse>(request, RoomClass());
    response->m_primaryKey = roomId;
    auto notification = std::make_shared<room_message::RoomSetNotification>(RoomClass());
    notification->m_room = CopyOf(*room.model);
    Notify(room, notification);
    return response;
}

RoomService::Answer RoomService::SetMember(Connection& connection,
                                           const room_message::RoomSetMemberMessage& request)
{
    using Failure = room_message::RoomSetMemberFailedResponse;
    const long long memberId = request.m_primaryKey;
    if (const std::int32_t admission = Admission(connection); admission != 0)
    {
        return Refuse<Failure>(request, admission, kNotAdmitted, memberId);
    }
    const auto place = m_memberRooms.find(memberId);
    const auto found = place != m_memberRooms.end() ? FindRoom(connection, place->second) : m_rooms.end();
    if (found == m_rooms.end())
    {
        return Refuse<Failure>(request, RoomErrorCode::RoomMemberNotFound, {}, memberId);
    }
    Room& room = found->second;
    const auto member = std::find_if(room.members.begin(), room.members.end(),
                                     [&](const Member& m) { return m.model->m_primaryKey == memberId; });
    if (member == room.members.end())
    {
        return Refuse<Failure>(request, RoomErrorCode::RoomMemberNotFound, {}, memberId);
    }
    if (!SameUid(member->model->m_uid, *connection.GetUid()))
    {
        return Refuse<Failure>(request, RoomErrorCode::NotAllowedForOtherRoomMember, {}, memberId);
    }
    std::shared_ptr<MemberModel> changed;
    const StoreError failure = ChangedMember(*member->model, request.m_properties, m_config, changed);
    if (failure.Failed())
    {
        return Refuse<Failure>(request, failure.code, failure.detail, memberId);
    }
    member->model = changed;
    auto response = AnswerTo<room_message::RoomSetMemberResponse>(request, MemberClass());
    response->m_primaryKey = memberId;
    auto notification = std::make_shared<room_message::RoomSetMemberNotification>(MemberClass());
    notification->m_member = CopyOf(*changed);
    Notify(room, notification);
    return response;
}

RoomService::Answer RoomService::Delete(Connection& connection, const core_message::DeleteMessage& request)
{
    using Failure = core_message::DeleteFailedResponse;
    const long long roomId = request.m_primaryKey;
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kOwner, found, index); code != 0)
    {
        return Refuse<Failure>(request, code, {}, roomId);
    }
    Room& room = found->second;
    auto response = AnswerTo<core_message::DeleteResponse>(request, RoomClass());
    response->m_primaryKey = roomId;
    auto notification = std::make_shared<room_message::RoomDeleteNotification>(RoomClass());
    notification->m_primaryKey = roomId;
    Notify(room, notification, room.members[index].model->m_primaryKey);
    for (const Member& member : room.members)
    {
        m_memberRooms.erase(member.model->m_primaryKey);
    }
    const Transport transport = room.transport;
    m_rooms.erase(found);
    Removed(transport, roomId);
    return response;
}

RoomService::Answer RoomService::Kick(Connection& connection,
                                      const match_message::MatchRoomKickMessage& request)
{
    const long long roomId = request.m_roomId;
    const auto refuse = [&](std::int32_t code, const std::string& detail = {})
    {
        std::shared_ptr<Object> failure = Refuse(request, code, detail);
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
        return Refuse(request, code);
    }
    auto response = AnswerTo<room_message::RoomGetMembersResponse>(request, MemberClass());
    for (const Member& member : found->second.members)
    {
        response->m_memberCollection.m_value.push_back(CopyOf(*member.model));
    }
    return response;
}

RoomService::Answer RoomService::Get(Connection& connection, const core_message::GetMessage_& request)
{
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, request.m_primaryKey, Need::kRoom, found, index);
        code != 0)
    {
        return Refuse(request, code);
    }
    auto response = AnswerTo<core_message::GetResponse>(request, RoomClass());
    response->m_model = CopyOf(*found->second.model);
    return response;
}

bool RoomService::AdmitRelay(RelaySender& sender)
{
    if (m_config.m_maxRelaysPerSecond <= 0)
    {
        return true;
    }
    const std::int64_t second = m_clock.MonotonicNanoseconds() / 1'000'000'000;
    if (sender.second != second)
    {
        sender.second = second;
        sender.count = 0;
    }
    if (sender.count >= m_config.m_maxRelaysPerSecond)
    {
        return false;
    }
    ++sender.count;
    return true;
}

bool RoomService::Sees(const client::core::UID& viewer, const client::core::UID& sender) const
{
    return !m_config.m_visibility || m_config.m_visibility(viewer, sender);
}

template <class Request, class Response, bool kDirect, bool kCulled>
RoomService::Answer RoomService::Relay(Connection& connection, const Request& request)
{
    const bool raw = m_rawRelay.request == &request;
    if (raw && m_rawRelay.badBody)
    {
        return Refuse(request, codes::IncorrectMessageType, "the body is not a relay of its class");
    }
    RoomMap::iterator found;
    std::size_t sender = 0;
    if (const std::int32_t code = Check(connection, request.m_roomId, Need::kMember, found, sender);
        code != 0)
    {
        return Refuse(request, code);
    }
    RelaySender& relaySender = m_relaySenders[connection.GetId()];
    if (!AdmitRelay(relaySender))
    {
        return Refuse(request, RoomErrorCode::MessageLimitReached,
                      "more than " + std::to_string(m_config.m_maxRelaysPerSecond) + " relays in a second");
    }
    bool culling = false;
    if constexpr (kCulled)
    {
        if (request.m_cullingMode != 0 && request.m_cullingMode != 1)
        {
            return Refuse(request, codes::InvalidPropertySetting,
                          "culling mode " + std::to_string(request.m_cullingMode));
        }
        culling = request.m_cullingMode == 1;
    }
    std::vector<char> encoded;
    if (!raw && !EncodePayload(request.m_messageToRelay.get(), encoded))
    {
        return Refuse(request, codes::IncorrectMessageType, "the payload does not encode");
    }
    const std::span<const char> payload = raw ? m_rawRelay.payload : std::span<const char>(encoded);
    if (payload.size() > m_config.m_maxRelayPayloadBytes)
    {
        return Refuse(request, codes::InvalidPropertySetting,
                      "a payload of " + std::to_string(payload.size()) + " bytes");
    }
    const Room& room = found->second;
    const client::core::UID& from = *connection.GetUid();
    if (!m_config.m_rpcPermissionKinds.empty())
    {
        const client::core::UID* target = nullptr;
        if constexpr (kDirect)
        {
            target = request.m_to.get();
        }
        const RpcRelayParties parties{from, target, room.model->m_ownerUid.get(),
                                      [this, roomId = request.m_roomId](std::int64_t instanceId)
                                      { return m_replicaOwner ? m_replicaOwner(roomId, instanceId) : nullptr; }};
        if (const std::int32_t code = CheckRpcRelay(m_config.m_rpcPermissionKinds, payload, parties);
            code != 0)
        {
            return Refuse(request, code, "a remote procedure call its kind does not allow");
        }
    }
    std::vector<std::uint64_t> receivers;
    if constexpr (kDirect)
    {
        const std::size_t to = request.m_to != nullptr && !SameUid(request.m_to, from)
                                   ? FindMember(room, *request.m_to)
                                   : std::string::npos;
        if (to == std::string::npos)
        {
            return Refuse(request, RoomErrorCode::RoomMemberNotFound);
        }
        if (!culling || Sees(*room.members[to].model->m_uid, from))
        {
            receivers.push_back(room.members[to].connectionId);
        }
    }
    else
    {
        for (std::size_t i = 0; i < room.members.size(); ++i)
        {
            const Member& member = room.members[i];
            if (i != sender && (!culling || Sees(*member.model->m_uid, from)))
            {
                receivers.push_back(member.connectionId);
            }
        }
    }
    if (!receivers.empty())
    {
        if (relaySender.uid != connection.GetUid())
        {
            if (!EncodePayload(&from, relaySender.uidBytes))
            {
                return Refuse(request, codes::InternalError, "the sender's uid does not encode");
            }
            relaySender.uid = connection.GetUid();
        }
        std::vector<char> body;
        WriteRelayNotification(kDirect, relaySender.uidBytes, payload, request.m_roomId, body);
        QueueEncoded(std::move(receivers), std::move(body));
    }
    return std::make_shared<Response>(request.m_requestId);
}

StoreError
RoomService::Select(const Connection& connection,
                    const std::shared_ptr<client::core::model::manager::filter::Condition>& condition,
                    store::ModelStore::Selection& selection) const
{
    store::ConditionPlan plan;
    StoreError failure = plan.Compile(RoomClass(), condition, &m_config.m_search);
    if (failure.Failed())
    {
        return failure;
    }
    for (const auto& [id, room] : m_rooms)
    {
        if (room.transport != connection.GetTransport())
        {
            continue;
        }
        if (plan.Matches(*room.model, failure))
        {
            selection.emplace_back(id, room.model);
        }
        else if (failure.Failed())
        {
            selection.clear();
            return failure;
        }
    }
    return {};
}

RoomService::Answer RoomService::Search(Connection& connection, const core_message::SearchMessage& request)
{
    if (const std::int32_t admission = Admission(connection); admission != 0)
    {
        return Refuse(request, admission, kNotAdmitted);
    }
    store::ModelStore::Selection selection;
    StoreError failure = Select(connection, request.m_condition, selection);
    if (!failure.Failed())
    {
        failure = store::ModelStore::OrderAndPage(RoomClass(), request.m_order.get(), request.m_offset,
                                                  request.m_limit, selection);
    }
    if (failure.Failed())
    {
        return Refuse(request, failure.code, failure.detail);
    }
    auto response = AnswerTo<core_message::SearchResponse>(request, RoomClass());
    AnswerBytes bytes(*response, 1, m_config.m_search.m_maxAnswerBytes);
    for (const auto& [id, room] : selection)
    {
        std::size_t encoded = 0;
        std::shared_ptr<Object> copy = store::CopyRecord(*room, encoded);
        if (!bytes.Take(encoded))
        {
            bytes.LogCut("room search", request.m_requestId, response->m_modelCollection.m_value.size(),
                         selection.size());
            break;
        }
        response->m_modelCollection.m_value.push_back(std::move(copy));
    }
    return response;
}

RoomService::Answer RoomService::Count(Connection& connection, const core_message::GetCountMessage& request)
{
    if (const std::int32_t admission = Admission(connection); admission != 0)
    {
        return Refuse(request, admission, kNotAdmitted);
    }
    store::ModelStore::Selection selection;
    const StoreError failure = Select(connection, request.m_condition, selection);
    if (failure.Failed())
    {
        return Refuse(request, failure.code, failure.detail);
    }
    auto response = AnswerTo<core_message::GetCountResponse>(request, RoomClass());
    response->m_count = static_cast<long long>(selection.size());
    return response;
}

} // namespace nolva::devserver
