// The development server's replica service: the objects that the members of a room share, each with an
// owning member and numbered properties, created, changed and deleted by their owners and told to the
// other members; a joiner hears of every replica first, and a leaver's replicas pass on, go or stay as
// their flags say.
//
// Property values are kept as the bytes they came in and sent on unchanged; only the reserved keys 0
// (flags, an int32 number), 21 and 22 (bools) are read, and 23 (the server's culled state) is refused.
// Owners come from the login, never from a request.
#pragma once

#include "client/core/UID.h"
#include "client/replica/model/NumberedPropertyMap.h"
#include "devserver/Answers.h"
#include "devserver/Connection.h"
#include "devserver/HandlerTable.h"
#include "devserver/replica/ReplicaServiceConfig.h"
#include "devserver/room/RoomService.h"
#include "devserver/wire/ReplicaWire.h"
#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nolva::client::core::message
{
class DeleteMessage;
} // namespace nolva::client::core::message

namespace nolva::client::replica::message
{
class ReplicaCreateMessage;
class ReplicaSetMessage;
} // namespace nolva::client::replica::message

namespace nolva::devserver
{

// Single-threaded, on the server's thread. Logs to "nolva.devserver", never a property value.
class ReplicaService : public RoomChangeListener
{
public:
    using Answer = std::shared_ptr<net::object::Object>;

    // Flag bits of key 0.
    static constexpr std::int32_t kDeleteOnLeave = 1;
    static constexpr std::int32_t kPassOnLeave = 2;
    static constexpr std::int32_t kRoomOwnerCreates = 8;

    ReplicaService(ReplicaServiceConfig config, RoomService& rooms, RoomService::ConnectionLookup lookup);

    // The replica requests keyed by their class and the Replica class, needing a login; the generic create
    // and set with Replica refused with 6003 and the store's other requests with 8, so that the record
    // store never keeps replicas.
    [[nodiscard]] bool RegisterHandlers(HandlerTable& table);
    // Sends what the last requests and room changes made, in order; called after the request's answer and
    // the room service's own notifications went. copies > 1 (a fault mode) sends each that many times.
    void SendNotifications(int copies = 1);

    std::size_t GetReplicaCount() const { return m_replicas.size(); }
    // The stored replica, or null.
    const replica_wire::ReplicaRecord* Find(std::int64_t replicaId) const;
    // For a test's assertions: copies of the room's replicas, in id order, each with its owner, object
    // type and properties (as the bytes they came in; replica_wire::DecodeWhole reads one). Empty for a
    // room without replicas or no such room.
    std::vector<replica_wire::ReplicaRecord> ListReplicas(std::int64_t roomId) const;

    Answer Create(Connection& connection, const client::replica::message::ReplicaCreateMessage& request);
    Answer Set(Connection& connection, const client::replica::message::ReplicaSetMessage& request);
    Answer Delete(Connection& connection, const client::core::message::DeleteMessage& request);

    // The culling hook (a test seam: the development server has no world of its own): tells the member that
    // a cullable replica (key 21 true) is culled for it or visible again, a set of key 23 = 1 or 0 to that
    // member alone, sent at once; nothing is stored. False, sending nothing, for no such replica, one that
    // is not cullable, or a member not in its room.
    bool SetCulled(std::int64_t replicaId, const client::core::UID& member, bool culled);

    // Refuses a join whose replica notifications would pass m_maxJoinBytes (5000); keeps the notifications
    // it wrote for the OnMemberJoined that follows.
    std::int32_t AdmitJoin(std::int64_t roomId, std::uint64_t connectionId, std::string& detail) override;
    void OnMemberJoined(std::int64_t roomId, std::uint64_t connectionId) override;
    void OnMemberLeft(std::int64_t roomId, const client::core::UID& uid) override;
    void OnRoomRemoved(Transport transport, std::int64_t roomId) override;

private:
    struct Stored
    {
        replica_wire::ReplicaRecord record;
        std::int32_t flags = 0;
        std::size_t valueBytes = 0;
    };
    // What a request's property map holds, checked: the encoded entries, the flags when key 0 came.
    struct Checked
    {
        replica_wire::EncodedProperties properties;
        std::optional<std::int32_t> flags;
        std::size_t valueBytes = 0;
    };

    // 0 when the map's values encode and its reserved keys hold what they must, else 6003.
    static std::int32_t Check(const client::replica::model::NumberedPropertyMap& properties,
                              Checked& checked);
    // The replica of that id whose room the connection's listener serves, with the room's owner and
    // members; 10 when there is none, 6001 when the sender is no member, 6000 when it is not the owner.
    std::int32_t FindOwned(const Connection& connection, std::int64_t replicaId,
                           std::map<std::int64_t, Stored>::iterator& found,
                           std::vector<RoomService::MemberRef>& members);
    void Erase(std::map<std::int64_t, Stored>::iterator replica);
    // To every member but the one on that connection (0: to all).
    void Notify(const std::vector<RoomService::MemberRef>& members,
                const std::shared_ptr<net::object::Object>& message, std::uint64_t exceptConnection);

    ReplicaServiceConfig m_config;
    RoomService& m_rooms;
    RoomService::ConnectionLookup m_lookup;
    // Bound to the handler table by RegisterHandlers.
    Refusals m_refusals;
    std::map<std::int64_t, Stored> m_replicas;
    // Room id to the ids of its replicas, in id order.
    std::map<std::int64_t, std::set<std::int64_t>> m_roomReplicas;
    std::int64_t m_nextReplicaId = 1;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<net::object::Object>>> m_outbox;
    // What the last admitted join sends its joiner, written while AdmitJoin counted it.
    struct AdmittedJoin
    {
        std::int64_t roomId = 0;
        std::uint64_t connectionId = 0;
        std::vector<std::shared_ptr<net::object::Object>> notifications;
    };
    std::optional<AdmittedJoin> m_admitted;
};

} // namespace nolva::devserver
