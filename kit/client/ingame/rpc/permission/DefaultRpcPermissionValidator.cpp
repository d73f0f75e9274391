/*
 * Decides permissions by comparing uids: the procedure's kind picks which party must own the room
 * or the network object. The sending checks know the target and the local member; the check before
 * running knows the sender and the local member, so each kind is tested from the other end there.
 * Owners are looked up anew on each check, so the two ends can disagree while ownership is
 * changing. Missing data becomes a null uid, which matches nothing.
 */
#include "client/ingame/rpc/permission/DefaultRpcPermissionValidator.h"

#include "client/ingame/rpc/permission/RpcPermission.h"

namespace nolva::client::ingame::rpc::permission
{

namespace
{

std::shared_ptr<core::UID> RoomOwner(const std::shared_ptr<match::MatchRoomData>& roomData)
{
    const auto room = roomData != nullptr ? roomData->GetMatchRoom() : nullptr;
    return room != nullptr ? room->m_ownerUid : nullptr;
}

std::shared_ptr<core::UID> LocalMember(const std::shared_ptr<match::MatchRoomData>& roomData)
{
    const auto member = roomData != nullptr ? roomData->GetJoinedMatchRoomMember() : nullptr;
    return member != nullptr ? member->m_uid : nullptr;
}

std::int32_t KindOf(const std::shared_ptr<RpcProcedure>& procedure)
{
    // No procedure is no known kind: refused.
    return procedure != nullptr ? procedure->m_permission : -1;
}

} // namespace

// Were two nulls equal, a room without an owner would match a missing local member and grant
// FromRoomOwner.
bool UidEquals(const std::shared_ptr<core::UID>& a, const std::shared_ptr<core::UID>& b)
{
    return a != nullptr && b != nullptr && a->Compare(*b) == 0;
}

DefaultRpcPermissionValidator::DefaultRpcPermissionValidator(
    std::shared_ptr<object::NetworkObjectManager> networkObjectManager)
    : m_networkObjectManager(std::move(networkObjectManager))
{
}

bool DefaultRpcPermissionValidator::IsObjectOwner(std::int64_t instanceId,
                                                  const std::shared_ptr<core::UID>& uid) const
{
    const auto object =
        m_networkObjectManager != nullptr ? m_networkObjectManager->FindByInstanceId(instanceId) : nullptr;
    // An object without an owner refuses every uid, just as an unknown instance id does.
    return object != nullptr && UidEquals(object->GetOwnerUid(), uid);
}

bool DefaultRpcPermissionValidator::CanSend(std::int64_t instanceId,
                                            std::shared_ptr<match::MatchRoomData> roomData,
                                            std::shared_ptr<RpcProcedure> procedure,
                                            std::shared_ptr<core::UID> target)
{
    switch (KindOf(procedure))
    {
    case Anyone: return true;
    // With owner A, a call to A passes and a call to B is refused, whoever the local member is.
    case ToRoomOwner: return UidEquals(RoomOwner(roomData), target);
    case FromRoomOwner: return UidEquals(RoomOwner(roomData), LocalMember(roomData));
    case ToObjectOwner: return IsObjectOwner(instanceId, target);
    case FromObjectOwner: return IsObjectOwner(instanceId, LocalMember(roomData));
    default: return false;
    }
}

bool DefaultRpcPermissionValidator::CanBroadcast(std::int64_t instanceId,
                                                 std::shared_ptr<match::MatchRoomData> roomData,
                                                 std::shared_ptr<RpcProcedure> procedure)
{
    // A broadcast has no single target, so ToRoomOwner and ToObjectOwner fall to the default and
    // are refused.
    switch (KindOf(procedure))
    {
    case Anyone: return true;
    case FromRoomOwner: return UidEquals(RoomOwner(roomData), LocalMember(roomData));
    case FromObjectOwner: return IsObjectOwner(instanceId, LocalMember(roomData));
    default: return false;
    }
}

bool DefaultRpcPermissionValidator::CanInvoke(std::int64_t instanceId,
                                              std::shared_ptr<match::MatchRoomData> roomData,
                                              std::shared_ptr<RpcProcedure> procedure,
                                              std::shared_ptr<core::UID> sender)
{
    switch (KindOf(procedure))
    {
    case Anyone: return true;
    // The To kinds test the local member, who is the receiver here, and the From kinds test the
    // sender. With owner A, a ToRoomOwner call from B runs on A and is refused on C.
    case ToRoomOwner: return UidEquals(RoomOwner(roomData), LocalMember(roomData));
    case FromRoomOwner: return UidEquals(RoomOwner(roomData), sender);
    case ToObjectOwner: return IsObjectOwner(instanceId, LocalMember(roomData));
    case FromObjectOwner: return IsObjectOwner(instanceId, sender);
    default: return false;
    }
}

} // namespace nolva::client::ingame::rpc::permission
