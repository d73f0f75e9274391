// Decides whether a remote procedure call may be sent, broadcast or run, from its permission kind, the
// room's owner, the local member, the other party and the object's owner.
#pragma once

#include "client/core/UID.h"
#include "client/ingame/rpc/RpcProcedure.h"
#include "client/match/MatchRoomData.h"

#include <cstdint>
#include <memory>

namespace nolva::client::ingame::rpc::permission
{

// Both present and equal by content; two nulls are not equal.
bool UidEquals(const std::shared_ptr<core::UID>& a, const std::shared_ptr<core::UID>& b);

// Game thread only. Missing data (no room, no owner, no member, unknown object) is a refusal, never a throw.
class RpcPermissionValidator
{
public:
    virtual ~RpcPermissionValidator() = default;
    virtual bool CanSend(std::int64_t instanceId, std::shared_ptr<match::MatchRoomData> roomData,
                         std::shared_ptr<RpcProcedure> procedure, std::shared_ptr<core::UID> target) = 0;
    virtual bool CanBroadcast(std::int64_t instanceId, std::shared_ptr<match::MatchRoomData> roomData,
                              std::shared_ptr<RpcProcedure> procedure) = 0;
    virtual bool CanInvoke(std::int64_t instanceId, std::shared_ptr<match::MatchRoomData> roomData,
                           std::shared_ptr<RpcProcedure> procedure, std::shared_ptr<core::UID> sender) = 0;
};

} // namespace nolva::client::ingame::rpc::permission
