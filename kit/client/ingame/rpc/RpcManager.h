// Remote procedure calls of one room: procedures registered by instance id and hash, calls sent to one
// member, to all, to the others or to the room owner inside the room server's relays, and incoming calls
// run after the permission validator agrees.
#pragma once

#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/RpcProcedure.h"
#include "client/ingame/rpc/permission/RpcPermissionValidator.h"
#include "client/match/MatchRoomClient.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomRelayNotification.h"

#include <cstdint>
#include <map>
#include <memory>

namespace nolva::client::ingame::rpc
{

// Game thread only; every refusal is a WARN on "nolva.client.ingame.rpc" and drops the call, nothing is
// reported to the caller. The receiver's check decides: the sender's checks only spare the relay. A call
// without a sender uid is refused before any lookup, since the server always writes one.
class RpcManager
{
public:
    // Culling mode 0: the plain relay forms; any other value goes to the culled forms as given.
    static constexpr std::int32_t kNoCulling = 0;

    RpcManager(const std::shared_ptr<match::MatchRoomClient>& roomClient,
               std::shared_ptr<object::NetworkObjectManager> networkObjectManager);
    ~RpcManager();
    RpcManager(const RpcManager&) = delete;
    RpcManager& operator=(const RpcManager&) = delete;

    // A hash already registered for the object keeps its first procedure. -1 is stored like any id.
    void RegisterProcedure(std::int64_t instanceId, std::shared_ptr<RpcProcedure> procedure);
    void UnregisterProcedures(std::int64_t instanceId);
    // To the local member itself (an equal uid): runs here and sends nothing.
    void Send(std::shared_ptr<core::UID> target, std::int64_t instanceId, std::int32_t procedureHash,
              std::int32_t cullingMode, net::object::ObjectVector arguments);
    // Runs here first, then relays to the room.
    void Broadcast(std::int64_t instanceId, std::int32_t procedureHash, std::int32_t cullingMode,
                   net::object::ObjectVector arguments);
    void BroadcastToOthers(std::int64_t instanceId, std::int32_t procedureHash, std::int32_t cullingMode,
                           net::object::ObjectVector arguments);
    void SendToRoomOwner(std::int64_t instanceId, std::int32_t procedureHash, std::int32_t cullingMode,
                         net::object::ObjectVector arguments);

private:
    // Runs a call from `sender` after the room, registry and permission checks.
    void Invoke(std::int64_t instanceId, std::int32_t procedureHash,
                const net::object::ObjectVector& arguments, const std::shared_ptr<core::UID>& sender);
    bool CheckInstanceId(std::int64_t instanceId) const;
    std::shared_ptr<match::MatchRoomClient> CheckRoom() const;
    std::shared_ptr<RpcProcedure> Dispatch(std::int64_t instanceId, std::int32_t procedureHash) const;
    // The first steps of every outgoing form; the procedure stays null when Dispatch finds none.
    struct OutgoingCall
    {
        std::shared_ptr<match::MatchRoomClient> roomClient;
        std::shared_ptr<match::MatchRoomData> roomData;
        std::shared_ptr<RpcProcedure> procedure;
    };
    bool PrepareOutgoing(std::int64_t instanceId, std::int32_t procedureHash, OutgoingCall& call) const;
    void OnRelayMessage(const std::shared_ptr<core::UID>& fromUid,
                        const std::shared_ptr<net::object::Object>& messageToRelay);
    // Shared by the two broadcast forms.
    void BroadcastFrom(bool runHere, std::int64_t instanceId, std::int32_t procedureHash,
                       std::int32_t cullingMode, net::object::ObjectVector arguments);

    std::map<std::int64_t, std::map<std::int32_t, std::shared_ptr<RpcProcedure>>> m_procedures;
    std::weak_ptr<match::MatchRoomClient> m_roomClient;
    std::shared_ptr<permission::RpcPermissionValidator> m_permissionValidator;
    match::MatchRoomClient::HandlerId m_relayHandlerId = 0;
    match::MatchRoomClient::HandlerId m_directRelayHandlerId = 0;
};

} // namespace nolva::client::ingame::rpc
