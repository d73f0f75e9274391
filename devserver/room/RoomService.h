// The development server's room service: customizable match rooms kept in memory, with membership and
// ownership enforced, the create/join/leave/set/delete/kick requests, the room search and count, and the
// notifications that tell each member what happened, sent after the answer of the request that made them.
//
// Kept as the service specifies it: owner, member and sender uids come from the login, never from a
// request; a room's password never leaves the server (every room sent carries m_password nil) and is
// compared in constant time; a room lives on the room listener it was made on and is invisible elsewhere.
#pragma once

#include "client/core/UID.h"
#include "client/core/util/PropertyMap.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "devserver/Answers.h"
#include "devserver/Connection.h"
#include "devserver/HandlerTable.h"
#include "devserver/room/RoomChangeListener.h"
#include "devserver/room/RoomServiceConfig.h"
#include "devserver/store/ModelStore.h"
#include "net/object/Object.h"
#include "net/util/Clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nolva::client::core::message
{
class DeleteMessage;
class GetCountMessage;
class GetMessage_;
class SearchMessage;
class SetMessage;
} // namespace nolva::client::core::message

namespace nolva::client::room::message
{
class RoomCreateMessage;
class RoomGetMembersMessage;
class RoomJoinMessage;
class RoomLeaveMessage;
class RoomSetMemberMessage;
} // namespace nolva::client::room::message

namespace nolva::client::match::room::message
{
class MatchRoomKickMessage;
} // namespace nolva::client::match::room::message

namespace nolva::devserver
{

// Single-threaded, on the server's thread. Logs to "nolva.devserver", never a password or a property value.
class RoomService
{
public:
    // The open connection of that id, or null; the service holds connection ids, never connections.
    using ConnectionLookup = std::function<Connection*(std::uint64_t connectionId)>;
    using Answer = std::shared_ptr<net::object::Object>;

    // clock: the server's, read by the relay rate limit.
    RoomService(RoomServiceConfig config, ConnectionLookup lookup, net::util::Clock clock = {});

    // Every room request keyed by its class and the room (or member) class, needing a login; the same
    // requests with the other of the two classes or with the match-room classes these derive from, and the
    // store's requests that rooms do not serve (plain create, set-by, delete-by), answered with 8 so that
    // they never reach the record store.
    [[nodiscard]] bool RegisterHandlers(HandlerTable& table);

    // Sends the notifications the last requests made, in the order they were made, each to its member's
    // own connection; called after the request's answer went.
    void SendNotifications();
    // The connection's user leaves every room it joined on it, as a leave would; notifications go at once.
    void OnConnectionClosed(const Connection& connection);

    std::size_t GetRoomCount() const { return m_rooms.size(); }
    // The fault mode of RoomServiceConfig::m_dropRelayNotifications, from the next relay on.
    void SetDropRelayNotifications(bool drop) { m_config.m_dropRelayNotifications = drop; }
    // Told of every room change from now on, after the listeners added before it; not owned, each must
    // outlive the service or be removed first. Adding one twice adds it once.
    void AddChangeListener(RoomChangeListener* listener);
    void RemoveChangeListener(RoomChangeListener* listener);

    // The owner of the replica of that id in that room, or null: read by the relay check of remote
    // procedure calls. Empty: no replica has an owner.
    using ReplicaOwnerLookup =
        std::function<const client::core::UID*(std::int64_t roomId, std::int64_t replicaId)>;
    void SetReplicaOwnerLookup(ReplicaOwnerLookup lookup) { m_replicaOwner = std::move(lookup); }

    struct MemberRef
    {
        std::uint64_t connectionId = 0;
        std::shared_ptr<client::core::UID> uid;
    };
    // The room of that id on the connection's listener (on any listener when null): its owner, and its
    // members in join order. False when there is none.
    bool GetMembers(const Connection* connection, std::int64_t roomId,
                    std::shared_ptr<client::core::UID>& owner, std::vector<MemberRef>& members) const;

    // The requests (each answer carries the request id; refusals change nothing).
    Answer Create(Connection& connection, const client::room::message::RoomCreateMessage& request);
    Answer Join(Connection& connection, const client::room::message::RoomJoinMessage& request,
                const std::shared_ptr<net::object::StringObject>& password);
    Answer Leave(Connection& connection, const client::room::message::RoomLeaveMessage& request);
    Answer SetRoom(Connection& connection, const client::core::message::SetMessage& request);
    Answer SetMember(Connection& connection, const client::room::message::RoomSetMemberMessage& request);
    Answer Delete(Connection& connection, const client::core::message::DeleteMessage& request);
    Answer Kick(Connection& connection, const client::match::room::message::MatchRoomKickMessage& request);
    Answer GetMembers(Connection& connection, const client::room::message::RoomGetMembersMessage& request);
    Answer Get(Connection& connection, const client::core::message::GetMessage_& request);
    // Under the configuration's search bounds (7 past them); a page that would pass the answer bound ends
    // before the first room that does not fit, with an INFO line.
    Answer Search(Connection& connection, const client::core::message::SearchMessage& request);
    Answer Count(Connection& connection, const client::core::message::GetCountMessage& request);

private:
    using RoomModel = client::match::room::model::CustomizableMatchRoom;
    using MemberModel = client::match::room::model::CustomizableMatchRoomMember;

    // The four relays, registered by RoomRelays.cpp.
    bool RegisterRelays(HandlerTable& table);
    // The four relays, the payload forwarded as bytes (never decoded) in one notification body written
    // once: to every other member, or to m_to alone for the direct forms; m_fromUid is the sender's login.
    // A relay read from its frame head carries its payload as those bytes (an EncodedObject in
    // m_messageToRelay, empty when the body was no relay of its class: answered 8); one decoded whole
    // (another channel) has its payload encoded.
    // Culled forms take mode 0 or 1 (else 7); mode 1 reaches only the receivers that see the sender by
    // the visibility set. Refusals: 8 for a bad body, 5004, 5001, 5000 past the rate, 7, 5005.
    template <class Request, class Response, bool kDirect, bool kCulled>
    Answer Relay(Connection& connection, const Request& request);
    struct RelaySender;
    // Counts one relay of the connection; false when it is past the rate of the current second.
    bool AdmitRelay(RelaySender& sender);
    bool Sees(const client::core::UID& viewer, const client::core::UID& sender) const;

    struct Member
    {
        std::uint64_t connectionId = 0;
        std::shared_ptr<MemberModel> model;
    };

    struct Room
    {
        Transport transport = Transport::kRoomTcp;
        // m_password always null here: the password is kept apart, so that no copy of the model can carry it.
        std::shared_ptr<RoomModel> model;
        bool hasPassword = false;
        std::string password;
        // In join order; the first is the next owner.
        std::vector<Member> members;
    };

    using RoomMap = std::map<std::int64_t, Room>;

    // The room of that id on the connection's listener, or end().
    RoomMap::iterator FindRoom(const Connection& connection, std::int64_t roomId);
    enum class Need
    {
        kRoom,
        kMember,
        kOwner,
    };
    // 0 when the connection may use rooms, the room is on its listener and its user is what the request
    // needs (found and index set); else the refusal: 8 on the master, 2 without a login, 5004, 5001, 5002.
    std::int32_t Check(const Connection& connection, std::int64_t roomId, Need need, RoomMap::iterator& found,
                       std::size_t& index);
    // The connection's user's place in the room's member list, or npos.
    static std::size_t FindMember(const Room& room, const client::core::UID& uid);
    // Removes the member, tells the kicked one (when kicked), the others, and a new owner's room; deletes
    // the room when nobody is left.
    void RemoveMember(RoomMap::iterator room, std::size_t index, bool kicked);
    // To every member in join order but the one of that member id (member ids start at 1).
    void Notify(const Room& room, const std::shared_ptr<net::object::Object>& message,
                std::int64_t exceptMember = 0);
    void Queue(std::uint64_t connectionId, std::shared_ptr<net::object::Object> message);
    // Tell the change listeners of the room as it is now, or of its end (the room already erased).
    void Changed(const Room& room) const;
    void Removed(Transport transport, std::int64_t roomId) const;
    // One encoded body for every receiver, written once.
    void QueueEncoded(std::vector<std::uint64_t> connectionIds, std::vector<char> body);
    // The stored rooms of the connection's listener that meet the condition, in id order.
    store::StoreError
    Select(const Connection& connection,
           const std::shared_ptr<client::core::model::manager::filter::Condition>& condition,
           store::ModelStore::Selection& selection) const;

    RoomServiceConfig m_config;
    ConnectionLookup m_lookup;
    // Bound to the handler table by RegisterHandlers.
    Refusals m_refusals;
    RoomMap m_rooms;
    // Member id to room id, for the set-member request.
    std::map<std::int64_t, std::int64_t> m_memberRooms;
    std::int64_t m_nextRoomId;
    std::int64_t m_nextMemberId;
    struct Outgoing
    {
        std::uint64_t connectionId = 0;
        std::shared_ptr<net::object::Object> message;
        // Instead of a message: this body to each of the receivers.
        std::vector<std::uint64_t> receivers;
        std::vector<char> encoded;
    };
    std::vector<Outgoing> m_outbox;

    net::util::Clock m_clock;
    struct RelaySender
    {
        std::int64_t second = 0;
        std::int32_t count = 0;
        // The login's uid as it travels in m_fromUid, encoded once per uid (held, so that a new login's
        // uid is never taken for it).
        std::shared_ptr<client::core::UID> uid;
        std::vector<char> uidBytes;
    };
    // By connection id; one entry per open connection that relayed, dropped when it closes.
    std::map<std::uint64_t, RelaySender> m_relaySenders;
    std::vector<RoomChangeListener*> m_changeListeners;
    ReplicaOwnerLookup m_replicaOwner;
};

} // namespace nolva::devserver
