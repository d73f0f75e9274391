// The room service's property rules: which fields a create, a join or a set may give and how they apply
// (the free map merged key by key), held against the bounds; and the set requests of rooms and members.
#include "devserver/room/RoomService.h"

#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "client/room/message/RoomSetMemberNotification.h"
#include "client/room/message/RoomSetMemberResponse.h"
#include "client/room/message/RoomSetNotification.h"
#include "devserver/Crypto.h"
#include "devserver/DevServerLog.h"
#include "devserver/room/RoomParts.h"
#include "devserver/wire/AnswerBytes.h"
#include "devserver/wire/RelayWire.h"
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

namespace
{

// Names as the property maps give them, without "m_".
constexpr const char* kRoomFields[] = {"name", "capacity", "isJoinable", "password", "state",
                                       "key1", "key2",     "key3",       "key4",     "key5",
                                       "key6", "key7",     "key8",       "stringKey"};
// Fields only the server fills in. Apply looks here before it looks at the settable names, so a
// client naming one gets InvalidPropertySetting rather than NoSuchProperty.
constexpr const char* kRoomServerFields[] = {"primaryKey", "ownerUid", "memberCount"};
constexpr const char* kMemberFields[] = {"name"};
constexpr const char* kMemberServerFields[] = {"primaryKey", "uid", "roomId"};
constexpr std::string_view kFreeMap = "properties";

bool Contains(std::span<const char* const> names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Accepts a field with or without its prefix: "m_name" and "name" both give "name". One prefix at
// most is cut, so "m_m_name" gives "m_name", which no list holds. The result points into name and
// must not outlive it.
std::string_view Bare(const std::string& name)
{
    const std::string_view view = name;
    return view.starts_with("m_") ? view.substr(2) : view;
}

// The entries of a "properties" value merged key by key: a nil entry removes its key.
StoreError Merge(client::core::util::PropertyMap& target, const std::shared_ptr<Object>& value,
                 std::size_t maxEntries)
{
    // A nil value is no change: it neither clears the map nor fails.
    if (value == nullptr)
    {
        return {};
    }
    const auto* map = dynamic_cast<const net::object::ObjectMapObject*>(value.get());
    if (map == nullptr)
    {
        return Fail(codes::InvalidPropertySetting, "\"properties\" takes a map");
    }
    // Entries go straight into target, so a refusal part way leaves it half merged; that is
    // allowed only because ChangedRoom and ChangedMember pass a working copy and drop it on
    // failure.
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
    // Counted after the merge, so removals make room for additions whatever their order: with a
    // bound of 3 and a, b, c stored, a request that removes a and adds d ends at 3 and passes,
    // while adding d alone ends at 4 and is refused.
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
        // ChangedMember passes no password slot, and "password" is not among its settable names,
        // so a member request naming it has already been refused above.
        if (password != nullptr && bare == "password")
        {
            // Nil is let through: the slot then holds a null pointer, which is different from an
            // empty slot, the sign that the request did not name the password at all.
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
    // The bound itself is allowed, and it counts bytes: a text of 20 two-byte UTF-8 letters is 40.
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
        // Tested as the sum grows, so an oversized map stops the encoding early. With a bound of
        // 100, a 2-byte key and a value of 98 encoded bytes just fit; one more entry with a key
        // that is not empty does not.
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

} // namespace

// The room as the properties leave it. newPassword: unchanged when empty, "" for none.
StoreError room_parts::ChangedRoom(const RoomModel& current,
                                   const client::core::util::PropertyMap& properties, std::size_t memberCount,
                                   const RoomServiceConfig& config, std::shared_ptr<RoomModel>& changed,
                                   std::optional<std::string>& newPassword)
{
    // Every change is made on this copy, so a refusal at any step below leaves the stored room as
    // it was.
    std::shared_ptr<RoomModel> working = CopyOf(current);
    if (working == nullptr)
    {
        return Fail(codes::InternalError, "a room could not be copied");
    }
    // Three states: empty when the request did not name the password, a null pointer when it named
    // it with nil, otherwise the text.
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
    // Checked on the resulting room and not on the request, so it also covers a capacity the
    // request left alone, such as the default Create starts from.
    if (working->m_capacity < 1 || working->m_capacity > config.m_maxCapacity)
    {
        return Fail(codes::InvalidPropertySetting, "capacity " + std::to_string(working->m_capacity) +
                                                       " is not from 1 to " +
                                                       std::to_string(config.m_maxCapacity));
    }
    // The cast cannot wrap, as the capacity is at least 1 by now. With 5 members a capacity of 5
    // passes and 4 is refused: shrinking a room never pushes anyone out.
    if (static_cast<std::size_t>(working->m_capacity) < memberCount)
    {
        return Fail(codes::InvalidPropertySetting, "capacity " + std::to_string(working->m_capacity) +
                                                       " is below the " + std::to_string(memberCount) +
                                                       " members");
    }
    // The password lives in the service's Room entry and not in the model, since the model is what
    // notifications, answers and searches copy out to clients.
    working->m_password = nullptr;
    // Detaches the room from the request's objects.
    changed = CopyOf(*working);
    // The first copy fails before the request has any part in it, hence InternalError there; this
    // one carries the request's values, so its failure is answered with InvalidPropertySetting.
    if (changed == nullptr)
    {
        return Fail(codes::InvalidPropertySetting, "the room cannot be written to the object stream");
    }
    // A nil password is none, as "" is: the room opens to everyone.
    newPassword.reset();
    // Left unset when the request did not name the password, which SetRoom reads as keeping the
    // present one.
    if (password.has_value())
    {
        const auto* text = dynamic_cast<const net::object::StringObject*>(password->get());
        newPassword = text != nullptr ? text->m_value : std::string();
    }
    return {};
}

// The member's counterpart of ChangedRoom, also used by Create and Join with a default
// MemberModel, whose server fields they fill in afterwards. It works on a copy, hands out a
// detached one and touches changed only once the checks have passed.
StoreError room_parts::ChangedMember(const MemberModel& current,
                                     const client::core::util::PropertyMap& properties,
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

// Changes a room for its owner. The new model replaces the stored one as a whole only after
// ChangedRoom accepted it, so a refused set changes nothing; then the listeners are told, and the
// members' notification is queued.
RoomService::Answer RoomService::SetRoom(Connection& connection, const core_message::SetMessage& request)
{
    const long long roomId = request.m_primaryKey;
    RoomMap::iterator found;
    std::size_t index = 0;
    if (const std::int32_t code = Check(connection, roomId, Need::kOwner, found, index); code != 0)
    {
        return m_refusals.Refuse(request, code, {}, roomId);
    }
    Room& room = found->second;
    std::shared_ptr<RoomModel> changed;
    std::optional<std::string> password;
    const StoreError failure =
        ChangedRoom(*room.model, request.m_properties, room.members.size(), m_config, changed, password);
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure.code, failure.detail, roomId);
    }
    room.model = changed;
    // An unnamed password keeps the old one; nil or "" arrives as an empty text and clears it. On
    // a room with password "abc", a set of only the name keeps "abc", and a set with password ""
    // turns hasPassword off.
    if (password)
    {
        room.hasPassword = !password->empty();
        room.password = *password;
    }
    // After the password is settled, since the listeners are given hasPassword too.
    Changed(room);
    auto response = AnswerTo<core_message::SetResponse>(request, RoomClass());
    response->m_primaryKey = roomId;
    auto notification = std::make_shared<room_message::RoomSetNotification>(RoomClass());
    // A copy, because the message waits in the outbox while the stored model may still change in
    // place.
    notification->m_room = CopyOf(*room.model);
    Notify(room, notification);
    return response;
}

// Lets a user change its own member entry. The request carries only a member id, so m_memberRooms
// gives the room, and FindRoom then hides a room of another transport; both misses answer
// RoomMemberNotFound. The change listeners are not called, only the room's members are notified.
RoomService::Answer RoomService::SetMember(Connection& connection,
                                           const room_message::RoomSetMemberMessage& request)
{
    const long long memberId = request.m_primaryKey;
    if (const std::int32_t admission = RoomAdmission(connection); admission != 0)
    {
        return m_refusals.Refuse(request, admission, kNotAdmitted, memberId);
    }
    const auto place = m_memberRooms.find(memberId);
    const auto found = place != m_memberRooms.end() ? FindRoom(connection, place->second) : m_rooms.end();
    if (found == m_rooms.end())
    {
        return m_refusals.Refuse(request, RoomErrorCode::RoomMemberNotFound, {}, memberId);
    }
    Room& room = found->second;
    const auto member = std::find_if(room.members.begin(), room.members.end(),
                                     [&](const Member& m) { return m.model->m_primaryKey == memberId; });
    if (member == room.members.end())
    {
        return m_refusals.Refuse(request, RoomErrorCode::RoomMemberNotFound, {}, memberId);
    }
    // Even the room's owner cannot change another user's member.
    if (!SameUid(member->model->m_uid, *connection.GetUid()))
    {
        return m_refusals.Refuse(request, RoomErrorCode::NotAllowedForOtherRoomMember, {}, memberId);
    }
    std::shared_ptr<MemberModel> changed;
    const StoreError failure = ChangedMember(*member->model, request.m_properties, m_config, changed);
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure.code, failure.detail, memberId);
    }
    member->model = changed;
    auto response = AnswerTo<room_message::RoomSetMemberResponse>(request, MemberClass());
    response->m_primaryKey = memberId;
    auto notification = std::make_shared<room_message::RoomSetMemberNotification>(MemberClass());
    notification->m_member = CopyOf(*changed);
    Notify(room, notification);
    return response;
}

} // namespace nolva::devserver
