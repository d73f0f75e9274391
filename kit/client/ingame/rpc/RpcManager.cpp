/*
 * Routes remote procedure calls between the members of a room. Procedures are kept per object
 * instance and then by hash. An outgoing call passes the checks of PrepareOutgoing and then the
 * permission validator; it leaves as a relayed message, or runs through Invoke when it is meant
 * for the local member. A received relay reaches Invoke through OnRelayMessage, so local and
 * received calls meet the same checks there. A procedure must be registered under its instance on
 * the sending side too, since the sender looks it up before asking for permission. A refused call
 * is logged and dropped, and the caller gets no result.
 */
#include "client/ingame/rpc/RpcManager.h"

#include "client/ingame/rpc/RpcContext.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "client/ingame/rpc/permission/DefaultRpcPermissionValidator.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"

namespace nolva::client::ingame::rpc
{

namespace
{

const std::shared_ptr<net::logging::Logger>& GetLogger()
{
    static const std::shared_ptr<net::logging::Logger> logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.ingame.rpc");
    return logger;
}

// Gives the log the pointer instead of the UID's contents; a null UID can be logged the same way.
const void* AddressOf(const std::shared_ptr<core::UID>& uid) { return uid.get(); }

// Null without room data or without a joined member. Invoke refuses a null sender, so a local call
// made in that state does not run.
std::shared_ptr<core::UID> LocalUid(const std::shared_ptr<match::MatchRoomData>& roomData)
{
    const auto member = roomData != nullptr ? roomData->GetJoinedMatchRoomMember() : nullptr;
    return member != nullptr ? member->m_uid : nullptr;
}

std::shared_ptr<message::RpcMessage> MakeMessage(std::int64_t instanceId, std::int32_t procedureHash,
                                                 net::object::ObjectVector arguments)
{
    auto message = std::make_shared<message::RpcMessage>();
    message->m_instanceId = instanceId;
    message->m_procedureHash = procedureHash;
    message->m_arguments.m_value = std::move(arguments);
    return message;
}

} // namespace

RpcManager::RpcManager(const std::shared_ptr<match::MatchRoomClient>& roomClient,
                       std::shared_ptr<object::NetworkObjectManager> networkObjectManager)
    : m_roomClient(roomClient),
      m_permissionValidator(
          std::make_shared<permission::DefaultRpcPermissionValidator>(std::move(networkObjectManager)))
{
    // Without a client there is nothing to subscribe to, and m_roomClient stays empty, so
    // CheckRoom turns down each later call.
    if (roomClient == nullptr)
    {
        return;
    }
    // The destructor removes both, so they may refer to the manager directly.
    m_relayHandlerId = roomClient->AddRoomRelayNotificationHandler(
        [this](auto args)
        {
            if (args.message != nullptr)
            {
                OnRelayMessage(args.message->m_fromUid, args.message->m_messageToRelay);
            }
        });
    m_directRelayHandlerId = roomClient->AddRoomDirectRelayNotificationHandler(
        [this](auto args)
        {
            if (args.message != nullptr)
            {
                OnRelayMessage(args.message->m_fromUid, args.message->m_messageToRelay);
            }
        });
}

RpcManager::~RpcManager()
{
    // The client is held weakly and may be gone first, in which case no handler is left to remove.
    // While it lives, both must go, because their lambdas hold a bare this.
    if (const std::shared_ptr<match::MatchRoomClient> roomClient = m_roomClient.lock())
    {
        roomClient->RemoveRoomRelayNotificationHandler(m_relayHandlerId);
        roomClient->RemoveRoomDirectRelayNotificationHandler(m_directRelayHandlerId);
    }
}

// -1 marks an object that has no instance ID yet. Only outgoing calls come through here; Invoke
// relies on the lookup in Dispatch instead.
bool RpcManager::CheckInstanceId(std::int64_t instanceId) const
{
    if (instanceId == -1)
    {
        NOLVA_LOG_WARN(GetLogger(), "Can't use RPC since the instance ID has not been assigned yet.");
        return false;
    }
    return true;
}

// Returns a strong pointer, so the client outlives the caller's use of it. A non-null result means
// that the room data and its room were both there at the time of the check, which is why callers
// read them without testing again.
std::shared_ptr<match::MatchRoomClient> RpcManager::CheckRoom() const
{
    std::shared_ptr<match::MatchRoomClient> roomClient = m_roomClient.lock();
    const auto roomData = roomClient != nullptr ? roomClient->GetMatchRoomData() : nullptr;
    if (roomData == nullptr || roomData->GetMatchRoom() == nullptr)
    {
        NOLVA_LOG_WARN(GetLogger(), "Can't use RPC when not connected to a room.");
        return nullptr;
    }
    return roomClient;
}

// Looks up the instance first and the hash second, with a separate warning for each miss. The same
// hash can therefore be registered for several instances without clashing.
std::shared_ptr<RpcProcedure> RpcManager::Dispatch(std::int64_t instanceId, std::int32_t procedureHash) const
{
    const auto object = m_procedures.find(instanceId);
    if (object == m_procedures.end())
    {
        NOLVA_LOG_WARN(GetLogger(), "RPC functions not registered for instance " << instanceId);
        return nullptr;
    }
    const auto procedure = object->second.find(procedureHash);
    if (procedure == object->second.end())
    {
        NOLVA_LOG_WARN(GetLogger(), "RPC function not found " << procedureHash);
        return nullptr;
    }
    return procedure->second;
}

// True means only that the instance ID and the room are good. The procedure may still be null
// after a failed lookup, so Send and BroadcastFrom test it before they ask the validator.
bool RpcManager::PrepareOutgoing(std::int64_t instanceId, std::int32_t procedureHash,
                                 OutgoingCall& call) const
{
    if (!CheckInstanceId(instanceId))
    {
        return false;
    }
    call.roomClient = CheckRoom();
    if (call.roomClient == nullptr)
    {
        return false;
    }
    call.procedure = Dispatch(instanceId, procedureHash);
    call.roomData = call.roomClient->GetMatchRoomData();
    return true;
}

void RpcManager::RegisterProcedure(std::int64_t instanceId, std::shared_ptr<RpcProcedure> procedure)
{
    if (procedure == nullptr)
    {
        return;
    }
    auto& procedures = m_procedures[instanceId];
    // Read before the pointer is handed over by the move below, as the warning still needs it. On
    // a duplicate hash the first procedure stays and the new one is dropped.
    const std::int32_t hash = procedure->m_hash;
    if (!procedures.try_emplace(hash, std::move(procedure)).second)
    {
        NOLVA_LOG_WARN(GetLogger(),
                       "Procedure with hash " << hash << " already registerd for object " << instanceId);
    }
}

void RpcManager::UnregisterProcedures(std::int64_t instanceId) { m_procedures.erase(instanceId); }

// Runs a procedure on this side, for a received message as well as for a local call from Send or
// BroadcastFrom. The room, the procedure and the permission are checked in that order, and a
// failure in one ends the call with a warning.
void RpcManager::Invoke(std::int64_t instanceId, std::int32_t procedureHash,
                        const net::object::ObjectVector& arguments, const std::shared_ptr<core::UID>& sender)
{
    const std::shared_ptr<match::MatchRoomClient> roomClient = CheckRoom();
    if (roomClient == nullptr)
    {
        return;
    }
    // Held: the call may reach engine code that unregisters it.
    const std::shared_ptr<RpcProcedure> procedure = Dispatch(instanceId, procedureHash);
    if (procedure == nullptr)
    {
        return;
    }
    const std::shared_ptr<match::MatchRoomData> roomData = roomClient->GetMatchRoomData();
    // The null test comes first, so the validator is never asked about a call without a sender.
    if (sender == nullptr || !m_permissionValidator->CanInvoke(instanceId, roomData, procedure, sender))
    {
        NOLVA_LOG_WARN(GetLogger(),
                       "Not allowed to invoke RPC " << procedureHash << " from " << AddressOf(sender));
        return;
    }
    if (!procedure->WantsContext())
    {
        procedure->Call(arguments);
        return;
    }
    // The context goes onto a copy because the caller's vector must stay as it was: BroadcastFrom
    // sends the same arguments after its local call. With two arguments, the procedure receives
    // three, the context last.
    net::object::ObjectVector withContext = arguments;
    auto context = std::make_shared<RpcContext>();
    context->m_senderUid = sender;
    const auto& members = roomData->GetMembers();
    const auto member = members.find(sender);
    // A sender missing from the member map does not stop the call; the procedure then gets a
    // context with the UID and a null member.
    if (member != members.end())
    {
        context->m_sender = std::dynamic_pointer_cast<match::room::model::MatchRoomMember>(member->second);
    }
    withContext.push_back(std::move(context));
    procedure->Call(withContext);
}

void RpcManager::Send(std::shared_ptr<core::UID> target, std::int64_t instanceId, std::int32_t procedureHash,
                      std::int32_t cullingMode, net::object::ObjectVector arguments)
{
    OutgoingCall call;
    if (!PrepareOutgoing(instanceId, procedureHash, call))
    {
        return;
    }
    const std::shared_ptr<core::UID> localUid = LocalUid(call.roomData);
    if (call.procedure == nullptr ||
        !m_permissionValidator->CanSend(instanceId, call.roomData, call.procedure, target))
    {
        NOLVA_LOG_WARN(GetLogger(),
                       "Not allowed to send RPC " << procedureHash << " to " << AddressOf(target));
        return;
    }
    // A call to oneself sends nothing and ignores the culling mode. It has passed CanSend by now
    // and must still pass CanInvoke inside Invoke.
    if (permission::UidEquals(target, localUid))
    {
        Invoke(instanceId, procedureHash, arguments, localUid);
        return;
    }
    auto message = MakeMessage(instanceId, procedureHash, std::move(arguments));
    if (cullingMode == kNoCulling)
    {
        call.roomClient->SendRoomDirectRelay(true, std::move(target), std::move(message), nullptr, nullptr,
                                             nullptr);
    }
    else
    {
        call.roomClient->SendRoomDirectRelayCulled(true, std::move(target), cullingMode, std::move(message),
                                                   nullptr, nullptr, nullptr);
    }
}

// Shared by Broadcast and BroadcastToOthers, which differ only in runHere.
void RpcManager::BroadcastFrom(bool runHere, std::int64_t instanceId, std::int32_t procedureHash,
                               std::int32_t cullingMode, net::object::ObjectVector arguments)
{
    OutgoingCall call;
    if (!PrepareOutgoing(instanceId, procedureHash, call))
    {
        return;
    }
    if (call.procedure == nullptr ||
        !m_permissionValidator->CanBroadcast(instanceId, call.roomData, call.procedure))
    {
        NOLVA_LOG_WARN(GetLogger(), "Not allowed to broadcast RPC " << procedureHash);
        return;
    }
    if (runHere)
    {
        // Must come before the arguments are moved into the message. Its outcome does not matter
        // to the relay: if CanInvoke refuses the local call, the message is still sent.
        Invoke(instanceId, procedureHash, arguments, LocalUid(call.roomData));
    }
    auto message = MakeMessage(instanceId, procedureHash, std::move(arguments));
    if (cullingMode == kNoCulling)
    {
        call.roomClient->SendRoomRelay(true, std::move(message), nullptr, nullptr, nullptr);
    }
    else
    {
        call.roomClient->SendRoomRelayCulled(true, std::move(message), cullingMode, nullptr, nullptr,
                                             nullptr);
    }
}

void RpcManager::Broadcast(std::int64_t instanceId, std::int32_t procedureHash, std::int32_t cullingMode,
                           net::object::ObjectVector arguments)
{
    BroadcastFrom(true, instanceId, procedureHash, cullingMode, std::move(arguments));
}

void RpcManager::BroadcastToOthers(std::int64_t instanceId, std::int32_t procedureHash,
                                   std::int32_t cullingMode, net::object::ObjectVector arguments)
{
    BroadcastFrom(false, instanceId, procedureHash, cullingMode, std::move(arguments));
}

void RpcManager::SendToRoomOwner(std::int64_t instanceId, std::int32_t procedureHash,
                                 std::int32_t cullingMode, net::object::ObjectVector arguments)
{
    // Checked here because the owner is read from the room before Send makes its own checks. When
    // the local member is the owner, Send runs the procedure locally.
    const std::shared_ptr<match::MatchRoomClient> roomClient = CheckRoom();
    if (roomClient == nullptr)
    {
        return;
    }
    std::shared_ptr<core::UID> owner = roomClient->GetMatchRoomData()->GetMatchRoom()->m_ownerUid;
    Send(std::move(owner), instanceId, procedureHash, cullingMode, std::move(arguments));
}

void RpcManager::OnRelayMessage(const std::shared_ptr<core::UID>& fromUid,
                                const std::shared_ptr<net::object::Object>& messageToRelay)
{
    // Relays can carry other kinds of message, which are skipped without a log entry. This test is
    // also what makes the static_cast below valid.
    if (messageToRelay == nullptr ||
        !messageToRelay->IsInstanceOf(net::object::MetaClassT<message::RpcMessage>::GetInstance()))
    {
        return;
    }
    const auto& call = static_cast<const message::RpcMessage&>(*messageToRelay);
    // The sender is the UID the relay notification carries, since the message itself has no sender
    // field that is read here.
    Invoke(call.m_instanceId, call.m_procedureHash, call.m_arguments.m_value, fromUid);
}

} // namespace nolva::client::ingame::rpc
