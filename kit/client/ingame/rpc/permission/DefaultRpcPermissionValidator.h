// The permission validator of the RPC manager: the kinds' table over the room data and the network
// objects of the room's object manager. The same call is checked by the sender and again by the receiver.
#pragma once

#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/permission/RpcPermissionValidator.h"

#include <memory>

namespace nolva::client::ingame::rpc::permission
{

class DefaultRpcPermissionValidator final : public RpcPermissionValidator
{
public:
    explicit DefaultRpcPermissionValidator(
        std::shared_ptr<object::NetworkObjectManager> networkObjectManager);

    bool CanSend(std::int64_t instanceId, std::shared_ptr<match::MatchRoomData> roomData,
                 std::shared_ptr<RpcProcedure> procedure, std::shared_ptr<core::UID> target) override;
    bool CanBroadcast(std::int64_t instanceId, std::shared_ptr<match::MatchRoomData> roomData,
                      std::shared_ptr<RpcProcedure> procedure) override;
    bool CanInvoke(std::int64_t instanceId, std::shared_ptr<match::MatchRoomData> roomData,
                   std::shared_ptr<RpcProcedure> procedure, std::shared_ptr<core::UID> sender) override;

    // The manager holds an object of that id whose owner equals the uid.
    bool IsObjectOwner(std::int64_t instanceId, const std::shared_ptr<core::UID>& uid) const;

private:
    std::shared_ptr<object::NetworkObjectManager> m_networkObjectManager;
};

} // namespace nolva::client::ingame::rpc::permission
