/*
 * Answers replica create, set and delete requests and follows room changes, turning both into
 * messages for room members. A request is checked completely before anything stored changes, so a
 * refusal leaves the replicas as they were. Messages are not sent where they arise: handlers and
 * room callbacks append them to m_outbox, and SendNotifications empties it later, which lets the
 * caller send the answer first. Two containers describe the same replicas, m_replicas by id and
 * m_roomReplicas by room, and they must change together, because the join path looks up the ids of
 * a room with at(). RegisterHandlers has to run before requests are handled, since it binds the
 * refusals they answer with.
 */
#include "devserver/replica/ReplicaService.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/replica/error/ReplicaErrorCode.h"
#include "client/replica/message/ReplicaChangeOwnerNotification.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaDeleteNotification.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/model/Replica.h"
#include "client/room/error/RoomErrorCode.h"
#include "devserver/Answers.h"
#include "devserver/DevServerLog.h"
#include "devserver/wire/EncodedObject.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <algorithm>
#include <limits>
#include <string>

namespace nolva::devserver
{

namespace
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace replica_message = client::replica::message;
using client::replica::error::ReplicaErrorCode;
using client::room::error::RoomErrorCode;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;

// Keys the handler table entries and is passed to the responses and notifications built here, so
// that all of them name the same class.
const MetaClass* ReplicaClass() { return MetaClassT<client::replica::model::Replica>::GetInstance(); }

constexpr int kFlagsKey = 0;
// Read back from the stored bytes by SetCulled; a replica without this key counts as not cullable.
constexpr int kCullableKey = 21;
// Only its class is checked here; the value is stored and passed on like a plain property.
constexpr int kMainReplicaKey = 22;
// Goes only from the server to a single member, as an int32 of 1 or 0 rather than a bool, and
// never enters a stored property map.
constexpr int kCulledKey = 23;

// Linear search by uid value. The callers use the result only as a membership test against npos.
std::size_t FindMember(const std::vector<RoomService::MemberRef>& members, const client::core::UID& uid)
{
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        if (SameUid(members[i].uid, uid))
        {
            return i;
        }
    }
    return std::string::npos;
}

// The value of a reserved key read from its bytes: of exactly that class, or null.
template <class T>
std::shared_ptr<T> ReadReserved(const std::string& bytes)
{
    std::shared_ptr<Object> value;
    // Null is ruled out before the class is asked for, and bytes left over after the value make
    // the decoding fail as a whole.
    if (!replica_wire::DecodeWhole(bytes, value) || value == nullptr ||
        value->GetMetaClass() != MetaClassT<T>::GetInstance())
    {
        return nullptr;
    }
    // The exact class was compared above, so the unchecked cast is sound.
    return std::static_pointer_cast<T>(value);
}

} // namespace

// Keeps a reference to the room service, which must therefore outlive this object. An empty lookup
// is accepted: SendNotifications then finds no connection and drops what is queued.
ReplicaService::ReplicaService(ReplicaServiceConfig config, RoomService& rooms,
                               RoomService::ConnectionLookup lookup)
    : m_config(config), m_rooms(rooms), m_lookup(std::move(lookup))
{
}

// The handlers capture this, so the service must stay at its address for as long as the table may
// call them. The result is false if even one entry could not be added.
bool ReplicaService::RegisterHandlers(HandlerTable& table)
{
    using replica_message::ReplicaCreateMessage;
    using replica_message::ReplicaSetMessage;
    const MetaClass* replica = ReplicaClass();
    constexpr Access kLogin = Access::kNeedsLogin;
    // Bound before the entries below, because RefuseEvery is called on it while they are being
    // added.
    m_refusals = Refusals(table);
    bool registered = true;
    // The table call is evaluated as the argument, before this runs, so one failed entry does not
    // keep the later ones from being added.
    const auto add = [&](bool added) { registered = added && registered; };
    add(table.Add<ReplicaCreateMessage, core_message::CreateFailedResponse>(
        replica, kLogin, [this](Connection& c, const ReplicaCreateMessage& r) { return Create(c, r); }));
    add(table.Add<ReplicaSetMessage, core_message::SetFailedResponse>(
        replica, kLogin, [this](Connection& c, const ReplicaSetMessage& r) { return Set(c, r); }));
    add(table.Add<core_message::DeleteMessage, core_message::DeleteFailedResponse>(
        replica, kLogin,
        [this](Connection& c, const core_message::DeleteMessage& r) { return Delete(c, r); }));
    // A string-keyed map is no replica map.
    for (const MetaClass* request : {MetaClassT<core_message::CreateMessage>::GetInstance(),
                                     MetaClassT<core_message::SetMessage>::GetInstance()})
    {
        add(table.Add(request, {replica}, kLogin,
                      m_refusals.RefuseEvery(ReplicaErrorCode::WrongPropertyMapFormat)));
    }
    for (const MetaClass* request : {MetaClassT<core_message::GetMessage_>::GetInstance(),
                                     MetaClassT<core_message::GetCountMessage>::GetInstance(),
                                     MetaClassT<core_message::SetByMessage>::GetInstance(),
                                     MetaClassT<core_message::DeleteByMessage>::GetInstance(),
                                     MetaClassT<core_message::SearchMessage>::GetInstance()})
    {
        add(table.Add(request, {replica}, kLogin, m_refusals.RefuseEvery(codes::IncorrectMessageType)));
    }
    return registered;
}

// The pointer leads into a map node: it survives other replicas coming and going, shows later
// sets, and dangles once this replica is erased.
const replica_wire::ReplicaRecord* ReplicaService::Find(std::int64_t replicaId) const
{
    const auto found = m_replicas.find(replicaId);
    return found != m_replicas.end() ? &found->second.record : nullptr;
}

// Encodes the values one by one and stops at the first bad one. The output may then be partly
// filled, so callers use it only when the result is 0. Size limits are left to the callers, since
// a set must be measured after merging.
std::int32_t ReplicaService::Check(const client::replica::model::NumberedPropertyMap& properties,
                                   Checked& checked)
{
    for (const auto& [key, value] : properties)
    {
        std::string bytes;
        // Key 23 is refused whatever its value, before any encoding is tried.
        if (key == kCulledKey || !replica_wire::EncodeValue(value.get(), bytes))
        {
            return ReplicaErrorCode::WrongPropertyMapFormat;
        }
        if (key == kFlagsKey)
        {
            // Reserved values are read from the encoded bytes, not from the request's object, so
            // what is checked is exactly what will be stored and sent on.
            const auto flags = ReadReserved<net::object::Int32Number>(bytes);
            if (flags == nullptr)
            {
                return ReplicaErrorCode::WrongPropertyMapFormat;
            }
            // Stays unset when key 0 is absent, which lets Set tell "no change" from "flags set to
            // 0".
            checked.flags = flags->m_value;
        }
        else if ((key == kCullableKey || key == kMainReplicaKey) &&
                 ReadReserved<net::object::BoolObject>(bytes) == nullptr)
        {
            return ReplicaErrorCode::WrongPropertyMapFormat;
        }
        // Counted before the next line moves the bytes away.
        checked.valueBytes += bytes.size();
        checked.properties.emplace(key, std::move(bytes));
    }
    return 0;
}

// Runs the checks in order: admission, readable map, room, membership, property values, flags,
// then the limits. The id is taken and the replica stored only after the last of them, so a
// refused create uses up no id.
ReplicaService::Answer ReplicaService::Create(Connection& connection,
                                              const replica_message::ReplicaCreateMessage& request)
{
    if (const std::int32_t admission = RoomAdmission(connection); admission != 0)
    {
        return m_refusals.Refuse(request, admission, kNotAdmitted);
    }
    // The room id comes after the map on the wire: a map whose end was not found leaves it unknown.
    if (replica_wire::HasUnreadableValue(request.m_properties))
    {
        return m_refusals.Refuse(request, ReplicaErrorCode::WrongPropertyMapFormat,
                                 "a value of no known class");
    }
    std::shared_ptr<client::core::UID> roomOwner;
    std::vector<RoomService::MemberRef> members;
    if (!m_rooms.GetMembers(&connection, request.m_roomId, roomOwner, members))
    {
        return m_refusals.Refuse(request, RoomErrorCode::RoomNotFound);
    }
    // Seeing the room is not enough; the sender must be one of its members, and the same list
    // later serves to notify the others.
    if (FindMember(members, *connection.GetUid()) == std::string::npos)
    {
        return m_refusals.Refuse(request, ReplicaErrorCode::NotRoomMember);
    }
    Checked checked;
    if (const std::int32_t code = Check(request.m_properties, checked); code != 0)
    {
        return m_refusals.Refuse(request, code,
                                 "a reserved key of the wrong class, key 23, or a value that cannot be kept");
    }
    // Without key 0 no flag is set: anyone in the room may create the replica, and it stays when
    // its owner leaves while others remain.
    const std::int32_t flags = checked.flags.value_or(0);
    // Flags 9 (8 + 1) from a member who does not own the room are refused, while flags 1 pass for
    // any member.
    if ((flags & kRoomOwnerCreates) != 0 && !SameUid(roomOwner, *connection.GetUid()))
    {
        return m_refusals.Refuse(request, ReplicaErrorCode::NotRoomOwner);
    }
    // Reaching a limit exactly is allowed: with the default of 256 entries, 256 pass and 257 are
    // refused.
    if (checked.properties.size() > m_config.m_maxPropertyEntries ||
        checked.valueBytes > m_config.m_maxValueBytes)
    {
        return m_refusals.Refuse(request, codes::InvalidPropertySetting,
                                 std::to_string(checked.properties.size()) + " entries of " +
                                     std::to_string(checked.valueBytes) + " bytes");
    }
    const auto room = m_roomReplicas.find(request.m_roomId);
    const std::size_t inRoom = room != m_roomReplicas.end() ? room->second.size() : 0;
    // Compared with >= because the new replica is not counted yet: with the default of 1000 per
    // room, a room holding 999 takes one more and a room holding 1000 takes none.
    if (m_replicas.size() >= m_config.m_maxReplicas || inRoom >= m_config.m_maxReplicasPerRoom)
    {
        return m_refusals.Refuse(request, codes::InvalidPropertySetting,
                                 std::to_string(m_replicas.size()) + " replicas, " + std::to_string(inRoom) +
                                     " in the room already");
    }
    // Stops one short of the largest value, so that the increment below can never overflow.
    if (m_nextReplicaId == std::numeric_limits<std::int64_t>::max())
    {
        return m_refusals.Refuse(request, codes::InternalError, "no replica id left");
    }
    Stored stored;
    stored.record.id = m_nextReplicaId++;
    stored.record.roomId = request.m_roomId;
    stored.record.objectType = request.m_objectType;
    stored.record.owner = connection.GetUid();
    stored.record.properties = std::move(checked.properties);
    stored.flags = flags;
    stored.valueBytes = checked.valueBytes;
    // Must come before the next statement, which moves stored away. The index entry of the room is
    // created here with its first replica.
    m_roomReplicas[request.m_roomId].insert(stored.record.id);
    const auto placed = m_replicas.emplace(stored.record.id, std::move(stored)).first;
    const replica_wire::ReplicaRecord& record = placed->second.record;
    // The creator is left out because the response already carries the record to it.
    Notify(members, replica_wire::CreateNotification(record), connection.GetId());
    return replica_wire::CreateResponse(request.GetRequestId(), record);
}

// Shared gate of Set and Delete. Only on 0 may the caller use found and members: after a refusal
// found can be unset or the end iterator. Existence is settled before membership, and membership
// before ownership, so a sender outside the room gets 6001 even if it owns the replica.
std::int32_t ReplicaService::FindOwned(const Connection& connection, std::int64_t replicaId,
                                       std::map<std::int64_t, Stored>::iterator& found,
                                       std::vector<RoomService::MemberRef>& members)
{
    if (const std::int32_t admission = RoomAdmission(connection); admission != 0)
    {
        return admission;
    }
    found = m_replicas.find(replicaId);
    std::shared_ptr<client::core::UID> roomOwner;
    // A replica of a room on another listener is none this connection can see.
    if (found == m_replicas.end() ||
        !m_rooms.GetMembers(&connection, found->second.record.roomId, roomOwner, members))
    {
        return codes::ModelNotFound;
    }
    if (FindMember(members, *connection.GetUid()) == std::string::npos)
    {
        return ReplicaErrorCode::NotRoomMember;
    }
    if (!SameUid(found->second.record.owner, *connection.GetUid()))
    {
        return ReplicaErrorCode::NotReplicaOwner;
    }
    return 0;
}

// Merges the request's entries into the stored map: keys it names are added or replaced, the
// others stay, and no key is removed. The limits apply to the merged result, not to the request
// alone.
ReplicaService::Answer ReplicaService::Set(Connection& connection,
                                           const replica_message::ReplicaSetMessage& request)
{
    const long long replicaId = request.m_primaryKey;
    std::map<std::int64_t, Stored>::iterator found;
    std::vector<RoomService::MemberRef> members;
    if (const std::int32_t code = FindOwned(connection, replicaId, found, members); code != 0)
    {
        return m_refusals.Refuse(request, code, {}, replicaId);
    }
    Checked checked;
    if (const std::int32_t code = Check(request.m_properties, checked); code != 0)
    {
        return m_refusals.Refuse(request, code,
                                 "a reserved key of the wrong class, key 23, or a value that cannot be kept",
                                 replicaId);
    }
    Stored& stored = found->second;
    // The merged map's size and bytes, worked out before anything changes.
    std::size_t entries = stored.record.properties.size();
    std::size_t bytes = stored.valueBytes;
    // With 100 stored bytes, a set that replaces a 10-byte value by 30 bytes and adds a new key of
    // 8 gives 100 - 10 + 30 + 8 = 128 bytes and one entry more. The unsigned subtraction cannot
    // wrap, because valueBytes is the sum of the stored values' sizes.
    for (const auto& [key, value] : checked.properties)
    {
        const auto old = stored.record.properties.find(key);
        if (old == stored.record.properties.end())
        {
            ++entries;
        }
        else
        {
            bytes -= old->second.size();
        }
        bytes += value.size();
    }
    if (entries > m_config.m_maxPropertyEntries || bytes > m_config.m_maxValueBytes)
    {
        return m_refusals.Refuse(request, codes::InvalidPropertySetting,
                                 std::to_string(entries) + " entries of " + std::to_string(bytes) + " bytes",
                                 replicaId);
    }
    for (const auto& [key, value] : checked.properties)
    {
        // Copied rather than moved, because the notification below still needs the request's
        // entries.
        stored.record.properties[key] = value;
    }
    // Must be kept equal to the sum of the stored sizes, as the next set starts its count from it.
    stored.valueBytes = bytes;
    // The flags are held decoded beside the properties; a set without key 0 leaves them alone.
    if (checked.flags)
    {
        stored.flags = *checked.flags;
    }
    // The other members receive only the entries that this request carried, not the merged map.
    Notify(members, replica_wire::SetNotification(replicaId, checked.properties), connection.GetId());
    auto response = std::make_shared<core_message::SetResponse>(ReplicaClass());
    response->m_requestId = request.GetRequestId();
    response->m_primaryKey = replicaId;
    return response;
}

ReplicaService::Answer ReplicaService::Delete(Connection& connection,
                                              const core_message::DeleteMessage& request)
{
    const long long replicaId = request.m_primaryKey;
    std::map<std::int64_t, Stored>::iterator found;
    std::vector<RoomService::MemberRef> members;
    if (const std::int32_t code = FindOwned(connection, replicaId, found, members); code != 0)
    {
        return m_refusals.Refuse(request, code, {}, replicaId);
    }
    // Invalidates found; what follows uses the id copied from the request and the members fetched
    // earlier.
    Erase(found);
    auto notification = std::make_shared<replica_message::ReplicaDeleteNotification>(ReplicaClass());
    notification->m_replicaId = replicaId;
    Notify(members, notification, connection.GetId());
    auto response = std::make_shared<core_message::DeleteResponse>(ReplicaClass());
    response->m_requestId = request.GetRequestId();
    response->m_primaryKey = replicaId;
    return response;
}

// Removes the replica from both containers and invalidates the iterator passed in. It queues no
// message; telling the members is the caller's part.
void ReplicaService::Erase(std::map<std::int64_t, Stored>::iterator replica)
{
    const auto room = m_roomReplicas.find(replica->second.record.roomId);
    if (room != m_roomReplicas.end())
    {
        // Done while the record still exists, since the room id and the replica id are read from
        // it.
        room->second.erase(replica->first);
        // Empty sets are dropped, so a room found in the index has at least one replica. Erasing
        // the last one also invalidates iterators a caller holds to the room's entry.
        if (room->second.empty())
        {
            m_roomReplicas.erase(room);
        }
    }
    m_replicas.erase(replica);
}

std::int32_t ReplicaService::AdmitJoin(std::int64_t roomId, std::uint64_t connectionId, std::string& detail)
{
    // Dropped first, so a join that is refused, or whose room has no replicas, leaves no earlier
    // admission behind.
    m_admitted.reset();
    const auto room = m_roomReplicas.find(roomId);
    if (room == m_roomReplicas.end())
    {
        return 0;
    }
    AdmittedJoin admitted{roomId, connectionId, {}};
    admitted.notifications.reserve(room->second.size());
    std::size_t bytes = 0;
    for (const std::int64_t id : room->second)
    {
        std::shared_ptr<EncodedObject> notification =
            replica_wire::CreateNotification(m_replicas.at(id).record);
        bytes += notification->GetBytes().size();
        // The message just written is already counted, and a total equal to the bound still
        // passes: with the default of 2097152 bytes, one byte more refuses the join.
        if (m_config.m_maxJoinBytes > 0 && bytes > m_config.m_maxJoinBytes)
        {
            detail = "at least " + std::to_string(bytes) + " bytes of replicas, more than the " +
                     std::to_string(m_config.m_maxJoinBytes) + " one join may send";
            return RoomErrorCode::MessageLimitReached;
        }
        admitted.notifications.push_back(std::move(notification));
    }
    // Stored only once the whole room fits. The messages are a snapshot, so the matching
    // OnMemberJoined should follow before the room's replicas change.
    m_admitted = std::move(admitted);
    return 0;
}

// Queues one create notification for each replica of the room, to the joiner alone. It prefers the
// messages AdmitJoin has already written and otherwise writes them from the current records.
void ReplicaService::OnMemberJoined(std::int64_t roomId, std::uint64_t connectionId)
{
    std::optional<AdmittedJoin> admitted = std::move(m_admitted);
    // Moving from an optional leaves it engaged, so it has to be reset for the admission to be
    // used only once.
    m_admitted.reset();
    // Both ids must match, so messages prepared for one joiner or room never go to another.
    if (admitted.has_value() && admitted->roomId == roomId && admitted->connectionId == connectionId)
    {
        for (std::shared_ptr<Object>& notification : admitted->notifications)
        {
            m_outbox.emplace_back(connectionId, std::move(notification));
        }
        return;
    }
    // Reached when no admission matches, which includes a room without replicas, where nothing is
    // queued. No byte bound applies on this path.
    const auto room = m_roomReplicas.find(roomId);
    if (room == m_roomReplicas.end())
    {
        return;
    }
    for (const std::int64_t id : room->second)
    {
        m_outbox.emplace_back(connectionId, replica_wire::CreateNotification(m_replicas.at(id).record));
    }
}

// Decides for each replica the leaver owned whether it passes on, goes or stays. Replicas of other
// owners are untouched, and a room without replicas needs no work.
void ReplicaService::OnMemberLeft(std::int64_t roomId, const client::core::UID& uid)
{
    const auto room = m_roomReplicas.find(roomId);
    std::shared_ptr<client::core::UID> roomOwner;
    std::vector<RoomService::MemberRef> members;
    if (room == m_roomReplicas.end() || !m_rooms.GetMembers(nullptr, roomId, roomOwner, members))
    {
        return;
    }
    // Copied: deletions change the room's set.
    const std::vector<std::int64_t> ids(room->second.begin(), room->second.end());
    for (const std::int64_t id : ids)
    {
        const auto replica = m_replicas.find(id);
        if (replica == m_replicas.end() || !SameUid(replica->second.record.owner, uid))
        {
            continue;
        }
        const std::int32_t flags = replica->second.flags;
        // Passing on wins over deleting: flags 3 with members left hand the replica to the first
        // in the list, and flags 3 with nobody left delete it. Flags 1 delete it in both cases.
        // Flags 0 with members left match neither branch, so the replica stays under the leaver's
        // uid.
        if ((flags & kPassOnLeave) != 0 && !members.empty())
        {
            replica->second.record.owner = members.front().uid;
            auto notification =
                std::make_shared<replica_message::ReplicaChangeOwnerNotification>(ReplicaClass());
            notification->m_replicaId = id;
            notification->m_ownerUid = members.front().uid;
            // Nobody is left out, so the new owner also learns of the change.
            Notify(members, notification, 0);
        }
        else if ((flags & kDeleteOnLeave) != 0 || members.empty())
        {
            // The notification uses the copied id, as the iterator is gone after this. With no
            // members left, nothing is queued.
            Erase(replica);
            auto notification = std::make_shared<replica_message::ReplicaDeleteNotification>(ReplicaClass());
            notification->m_replicaId = id;
            Notify(members, notification, 0);
        }
    }
}

// Forgets the room's replicas without queuing any message.
void ReplicaService::OnRoomRemoved(Transport /*transport*/, std::int64_t roomId)
{
    const auto room = m_roomReplicas.find(roomId);
    if (room == m_roomReplicas.end())
    {
        return;
    }
    // Erases from m_replicas directly, because Erase would shrink the very set this loop walks and
    // finally drop the room's entry.
    for (const std::int64_t id : room->second)
    {
        m_replicas.erase(id);
    }
    m_roomReplicas.erase(room);
}

bool ReplicaService::SetCulled(std::int64_t replicaId, const client::core::UID& member, bool culled)
{
    const auto found = m_replicas.find(replicaId);
    if (found == m_replicas.end())
    {
        return false;
    }
    const replica_wire::ReplicaRecord& record = found->second.record;
    // Taken from the stored properties at the time of the call, so a set that changes key 21
    // counts from the next call on.
    const auto cullable = record.properties.find(kCullableKey);
    const auto flag = cullable != record.properties.end()
                          ? ReadReserved<net::object::BoolObject>(cullable->second)
                          : nullptr;
    std::shared_ptr<client::core::UID> owner;
    std::vector<RoomService::MemberRef> members;
    if (flag == nullptr || !flag->m_value || !m_rooms.GetMembers(nullptr, record.roomId, owner, members))
    {
        return false;
    }
    // The member is found by uid, but the message is addressed by the connection id from the
    // room's list.
    const auto to = std::find_if(members.begin(), members.end(),
                                 [&](const RoomService::MemberRef& ref) { return SameUid(ref.uid, member); });
    std::string state;
    if (to == members.end() ||
        !replica_wire::EncodeValue(std::make_shared<net::object::Int32Number>(culled ? 1 : 0).get(), state))
    {
        return false;
    }
    m_outbox.emplace_back(to->connectionId, replica_wire::SetNotification(replicaId, {{kCulledKey, state}}));
    // Empties the whole outbox, so messages queued earlier go out first and the order is kept.
    SendNotifications();
    return true;
}

// Only queues. The recipients share one message object, so it must not be changed after this call.
void ReplicaService::Notify(const std::vector<RoomService::MemberRef>& members,
                            const std::shared_ptr<Object>& message, std::uint64_t exceptConnection)
{
    for (const RoomService::MemberRef& member : members)
    {
        if (member.connectionId != exceptConnection)
        {
            m_outbox.emplace_back(member.connectionId, message);
        }
    }
}

// Delivers in queue order. A copies value of 1 or less sends each message once.
void ReplicaService::SendNotifications(int copies)
{
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Object>>> outbox;
    // The loop below walks a local list, so anything queued while sending waits for the next call
    // instead of disturbing the iteration.
    outbox.swap(m_outbox);
    if (copies > 1)
    {
        decltype(outbox) repeated;
        for (const auto& entry : outbox)
        {
            // Repeats stand side by side: with copies 2, the queue A, B becomes A, A, B, B.
            repeated.insert(repeated.end(), static_cast<std::size_t>(copies), entry);
        }
        outbox.swap(repeated);
    }
    for (const auto& [connectionId, message] : outbox)
    {
        // The queue holds connection ids, not pointers, and they are resolved only now, since a
        // connection may have gone after its message was queued.
        Connection* connection = m_lookup ? m_lookup(connectionId) : nullptr;
        // Missing or closing connections are skipped silently; only a failed send is logged, and
        // the remaining messages are still tried.
        if (connection != nullptr && !connection->IsClosing() && !connection->Send(message))
        {
            NOLVA_LOG_WARN(DevServerLogger(), "connection " << connectionId << ": "
                                                            << ShownClassOf(*message)->GetDisplayName()
                                                            << " not sent");
        }
    }
}

} // namespace nolva::devserver
