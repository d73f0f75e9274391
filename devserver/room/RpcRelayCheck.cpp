/*
 * Decides whether a relayed payload may go on, by the permission kind of the procedure it calls.
 * The object header tells an RpcMessage from other objects; its arguments are then stepped over to
 * reach the instance id and the hash. The hash picks the kind from the table, and the kind is
 * tested against the sender, the target and the owners to give 0 or an error code.
 */
#include "devserver/room/RpcRelayCheck.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "client/ingame/rpc/permission/RpcPermission.h"
#include "client/replica/error/ReplicaErrorCode.h"
#include "devserver/Answers.h"
#include "devserver/wire/ValueExtent.h"
#include "devserver/wire/WireCursor.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/TypeTag.h"

namespace nolva::devserver
{

namespace
{

namespace kind = client::ingame::rpc::permission;
using client::replica::error::ReplicaErrorCode;

// The kit validator's send and broadcast rules, with the sender as the local member.
bool Allowed(std::int32_t procedureKind, const RpcRelayParties& parties, std::int64_t instanceId)
{
    // Called only for the two object owner kinds, so the other kinds cost no lookup; without a
    // lookup function the owner is null.
    const auto objectOwner = [&] { return parties.objectOwner ? parties.objectOwner(instanceId) : nullptr; };
    const bool direct = parties.target != nullptr;
    switch (procedureKind)
    {
    case kind::Anyone: return true;
    // A relay to all others has no target and so is refused for the two To kinds.
    case kind::ToRoomOwner: return direct && SameUid(parties.roomOwner, parties.target);
    case kind::FromRoomOwner: return SameUid(parties.roomOwner, &parties.sender);
    case kind::ToObjectOwner: return direct && SameUid(objectOwner(), parties.target);
    case kind::FromObjectOwner: return SameUid(objectOwner(), &parties.sender);
    // A number outside the five kinds lets nobody call.
    default: return false;
    }
}

} // namespace

RpcRead ReadRpcHead(std::span<const char> payload, RpcHead& head)
{
    WireCursor cursor(payload);
    std::int32_t tag = 0;
    std::int32_t classId = 0;
    if (!cursor.ObjectHeader(tag, classId) || tag != net::serialization::kTagObject ||
        classId !=
            net::object::MetaClassT<client::ingame::rpc::message::RpcMessage>::GetInstance()->GetClassId())
    {
        return RpcRead::kNotRpc;
    }
    std::uint32_t count = 0;
    if (!cursor.Header(false, count) || count != 3)
    {
        return RpcRead::kUnreadable;
    }
    const ValueExtent arguments = FindValueExtent(cursor.Data(), cursor.Size(), cursor.Position());
    if (!arguments.ok)
    {
        return RpcRead::kUnreadable;
    }
    cursor.MoveTo(arguments.end);
    RpcHead read;
    // Bytes left after the hash make the message unreadable. Reading into a local keeps the
    // caller's head untouched unless the answer is kRead.
    if (!cursor.Integer(read.instanceId) || !cursor.Int32(read.procedureHash) || !cursor.AtEnd())
    {
        return RpcRead::kUnreadable;
    }
    head = read;
    return RpcRead::kRead;
}

std::int32_t CheckRpcRelay(const std::map<std::int32_t, std::int32_t>& kinds, std::span<const char> payload,
                           const RpcRelayParties& parties)
{
    if (kinds.empty())
    {
        return 0;
    }
    RpcHead head;
    switch (ReadRpcHead(payload, head))
    {
    case RpcRead::kNotRpc: return 0;
    case RpcRead::kUnreadable: return client::core::error::StandardErrorCode::IncorrectMessageType;
    case RpcRead::kRead: break;
    }
    const auto found = kinds.find(head.procedureHash);
    const std::int32_t procedureKind = found != kinds.end() ? found->second : kind::Anyone;
    if (Allowed(procedureKind, parties, head.instanceId))
    {
        return 0;
    }
    // The second code covers kinds 3 and 4 and any number outside the five.
    return procedureKind == kind::ToRoomOwner || procedureKind == kind::FromRoomOwner
               ? ReplicaErrorCode::NotRoomOwner
               : ReplicaErrorCode::NotReplicaOwner;
}

} // namespace nolva::devserver
