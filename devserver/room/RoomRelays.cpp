// The room service's relays: a payload passed on as the bytes it came in to the other members or to one,
// held to the sender's rate, the visibility set of the culled forms and the RPC permission check.
#include "devserver/room/RoomService.h"

#include "client/core/message/DefaultFailureMessage.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayResponse.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayResponse.h"
#include "devserver/Crypto.h"
#include "devserver/DevServerLog.h"
#include "devserver/room/RoomParts.h"
#include "devserver/room/RpcRelayCheck.h"
#include "devserver/wire/AnswerBytes.h"
#include "devserver/wire/EncodedObject.h"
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

// Registers the four relay messages without a model class, unlike the room requests. Each handler
// picks one form of Relay through its two flags, direct and culled.
bool RoomService::RegisterRelays(HandlerTable& table)
{
    constexpr Access kLogin = Access::kNeedsLogin;
    bool registered = true;
    const auto add = [&](bool added) { registered = added && registered; };
    add(table.Add<room_message::RoomRelayMessage, client::core::message::DefaultFailureMessage>(
        kLogin,
        [this](Connection& c, const room_message::RoomRelayMessage& r) {
            return Relay<room_message::RoomRelayMessage, room_message::RoomRelayResponse, false, false>(c, r);
        }));
    add(table.Add<room_message::RoomRelayCulledMessage, client::core::message::DefaultFailureMessage>(
        kLogin,
        [this](Connection& c, const room_message::RoomRelayCulledMessage& r)
        {
            return Relay<room_message::RoomRelayCulledMessage, room_message::RoomRelayCulledResponse, false,
                         true>(c, r);
        }));
    add(table.Add<room_message::RoomDirectRelayMessage, client::core::message::DefaultFailureMessage>(
        kLogin,
        [this](Connection& c, const room_message::RoomDirectRelayMessage& r)
        {
            return Relay<room_message::RoomDirectRelayMessage, room_message::RoomDirectRelayResponse, true,
                         false>(c, r);
        }));
    add(table.Add<room_message::RoomDirectRelayCulledMessage, client::core::message::DefaultFailureMessage>(
        kLogin,
        [this](Connection& c, const room_message::RoomDirectRelayCulledMessage& r)
        {
            return Relay<room_message::RoomDirectRelayCulledMessage,
                         room_message::RoomDirectRelayCulledResponse, true, true>(c, r);
        }));
    return registered;
}

// Counts one sender's relays within the clock's current whole second. With a limit of 2, the third
// relay at 5.9 s is refused and not counted; at 6.0 s the second changes from 5 to 6 and the count
// starts again at 0.
bool RoomService::AdmitRelay(RelaySender& sender)
{
    // A limit of 0 or less turns the check off.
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

// Without a visibility function everyone sees everyone. The order of the arguments matters: first
// who would receive, then who sends.
bool RoomService::Sees(const client::core::UID& viewer, const client::core::UID& sender) const
{
    return !m_config.m_visibility || m_config.m_visibility(viewer, sender);
}

// Passes one payload on: checks it, finds the receivers, builds one notification body for them all
// and queues it, then answers the sender. kDirect sends to m_to alone, otherwise to every other
// member; kCulled reads m_cullingMode. Both are fixed at compile time because each form has its
// own request class.
template <class Request, class Response, bool kDirect, bool kCulled>
RoomService::Answer RoomService::Relay(Connection& connection, const Request& request)
{
    // Read from its frame head: the payload as it came in, empty when the body was no relay.
    const auto* raw = dynamic_cast<const EncodedObject*>(request.m_messageToRelay.get());
    if (raw != nullptr && raw->GetBytes().empty())
    {
        return m_refusals.Refuse(request, codes::IncorrectMessageType,
                                 "the body is not a relay of its class");
    }
    RoomMap::iterator found;
    std::size_t sender = 0;
    if (const std::int32_t code = Check(connection, request.m_roomId, Need::kMember, found, sender);
        code != 0)
    {
        return m_refusals.Refuse(request, code);
    }
    // Created on the first relay that passed Check and dropped in OnConnectionClosed. The relay is
    // counted before its payload is checked, so one refused further down still uses up the
    // sender's rate.
    RelaySender& relaySender = m_relaySenders[connection.GetId()];
    if (!AdmitRelay(relaySender))
    {
        return m_refusals.Refuse(request, RoomErrorCode::MessageLimitReached,
                                 "more than " + std::to_string(m_config.m_maxRelaysPerSecond) +
                                     " relays in a second");
    }
    bool culling = false;
    if constexpr (kCulled)
    {
        if (request.m_cullingMode != 0 && request.m_cullingMode != 1)
        {
            return m_refusals.Refuse(request, codes::InvalidPropertySetting,
                                     "culling mode " + std::to_string(request.m_cullingMode));
        }
        // Mode 0 of a culled request relays as the plain form does; only 1 asks Sees.
        culling = request.m_cullingMode == 1;
    }
    std::vector<char> encoded;
    // Only a payload that did not arrive as raw bytes has to be encoded here.
    if (raw == nullptr && !EncodePayload(request.m_messageToRelay.get(), encoded))
    {
        return m_refusals.Refuse(request, codes::IncorrectMessageType, "the payload does not encode");
    }
    // A view, not a copy: request and encoded own the bytes and must stay alive and unchanged
    // until WriteRelayNotification has read them.
    const std::span<const char> payload =
        raw != nullptr ? std::span<const char>(raw->GetBytes()) : std::span<const char>(encoded);
    if (payload.size() > m_config.m_maxRelayPayloadBytes)
    {
        return m_refusals.Refuse(request, codes::InvalidPropertySetting,
                                 "a payload of " + std::to_string(payload.size()) + " bytes");
    }
    const Room& room = found->second;
    const client::core::UID& from = *connection.GetUid();
    if (!m_config.m_rpcPermissionKinds.empty())
    {
        // Stays null for a relay to everyone, and for a direct one whose request names no
        // receiver.
        const client::core::UID* target = nullptr;
        if constexpr (kDirect)
        {
            target = request.m_to.get();
        }
        const RpcRelayParties parties{from, target, room.model->m_ownerUid.get(),
                                      [this, roomId = request.m_roomId](std::int64_t instanceId) {
                                          return m_replicaOwner ? m_replicaOwner(roomId, instanceId)
                                                                : nullptr;
                                      }};
        // Before any receiver is chosen, so a refused call reaches nobody, and the same rules hold
        // for the direct and the culled forms.
        if (const std::int32_t code = CheckRpcRelay(m_config.m_rpcPermissionKinds, payload, parties);
            code != 0)
        {
            return m_refusals.Refuse(request, code, "a remote procedure call its kind does not allow");
        }
    }
    std::vector<std::uint64_t> receivers;
    if constexpr (kDirect)
    {
        // A missing target, the sender itself and a user outside the room all end as
        // RoomMemberNotFound.
        const std::size_t to = request.m_to != nullptr && !SameUid(request.m_to, from)
                                   ? FindMember(room, *request.m_to)
                                   : std::string::npos;
        if (to == std::string::npos)
        {
            return m_refusals.Refuse(request, RoomErrorCode::RoomMemberNotFound);
        }
        // A culled receiver is not an error: the list stays empty and the sender gets its normal
        // answer, so it does not learn that the target cannot see it.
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
            // sender is the index Check found, still valid because nothing has changed the members
            // since.
            if (i != sender && (!culling || Sees(*member.model->m_uid, from)))
            {
                receivers.push_back(member.connectionId);
            }
        }
    }
    if (!receivers.empty() && m_config.m_dropRelayNotifications)
    {
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection.GetId() << ": relay notification to "
                                                        << receivers.size() << " members dropped (fault)");
        // The sender still gets its ordinary answer, as if the relay had gone out.
        receivers.clear();
    }
    if (!receivers.empty())
    {
        // The encoded uid is kept from relay to relay and made anew only when the connection's uid
        // is no longer the one remembered. uid is set after the encoding worked, so a failure
        // leads to a new try next time.
        if (relaySender.uid != connection.GetUid())
        {
            if (!EncodePayload(&from, relaySender.uidBytes))
            {
                return m_refusals.Refuse(request, codes::InternalError, "the sender's uid does not encode");
            }
            relaySender.uid = connection.GetUid();
        }
        std::vector<char> body;
        WriteRelayNotification(kDirect, relaySender.uidBytes, payload, request.m_roomId, body);
        // One body serves all receivers, so the cost of encoding does not grow with the room.
        QueueEncoded(std::move(receivers), std::move(body));
    }
    return std::make_shared<Response>(request.m_requestId);
}

} // namespace nolva::devserver
