// Who made an incoming remote procedure call: appended to the arguments of a procedure that asks for it.
// It never travels.
#pragma once

#include "client/core/UID.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "net/object/MetaClassT.h"

#include <memory>

namespace nolva::client::ingame::rpc
{

class RpcContext : public net::object::Object
{
    NOLVA_OBJECT(RpcContext)

public:
    // As the server wrote it from the sender's login.
    std::shared_ptr<core::UID> m_senderUid;
    // Null when the sender is not in the room's member map.
    std::shared_ptr<match::room::model::MatchRoomMember> m_sender;
};

} // namespace nolva::client::ingame::rpc
