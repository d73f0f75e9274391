/*
 * Makes the class descriptions of the match models and messages exist by asking for each one's
 * instance. The core, node and room registrations run first, then the match classes, whose bases
 * come from those layers. Nothing is returned or kept here; the effect lies wholly in the
 * GetInstance calls.
 */
#include "client/match/RegisterMatchClasses.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/match/node/model/CustomizableMatchServerNode.h"
#include "client/match/node/model/CustomizableMatchServerNodeRoom.h"
#include "client/match/node/model/CustomizableNodeInfo.h"
#include "client/match/node/model/MatchServerNode.h"
#include "client/match/node/model/MatchServerNodeRoom.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "client/match/room/message/MatchRoomKickResponse.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/match/room/model/MatchRoom.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "client/node/RegisterNodeClasses.h"
#include "client/room/RegisterRoomClasses.h"
#include "net/object/MetaClassT.h"

namespace nolva::client::match
{
namespace
{

// The fold over the comma operator calls GetInstance for the classes from left to right, so
// Touch<A, B>() handles A before B. The cast to void drops the returned pointer. A class left out
// of the lists below is not registered by this function unless another registration pulls it in.
template <class... Classes>
void Touch()
{
    (static_cast<void>(net::object::MetaClassT<Classes>::GetInstance()), ...);
}

} // namespace

void RegisterMatchClasses()
{
    core::RegisterCoreClasses();
    client::node::RegisterNodeClasses();
    client::room::RegisterRoomClasses();

    // Their bases Node, NodeInfo and NodeRoom register with them.
    namespace nm = node::model;
    Touch<nm::CustomizableMatchServerNode, nm::CustomizableMatchServerNodeRoom, nm::CustomizableNodeInfo,
          nm::MatchServerNodeRoom, nm::MatchServerNode>();
    namespace model = room::model;
    Touch<model::CustomizableMatchRoom, model::CustomizableMatchRoomMember, model::MatchRoom,
          model::MatchRoomMember>();
    namespace m = room::message;
    Touch<m::MatchRoomJoinMessage, m::MatchRoomKickFailedResponse, m::MatchRoomKickMessage,
          m::MatchRoomKickNotification, m::MatchRoomKickResponse>();
}

} // namespace nolva::client::match
