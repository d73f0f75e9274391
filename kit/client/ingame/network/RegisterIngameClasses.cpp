/*
 * Runs the match and replica registrations, then asks for the meta class of RpcMessage and
 * discards the result, because the call is made for its effect.
 */
#include "client/ingame/network/RegisterIngameClasses.h"

#include "client/ingame/rpc/message/RpcMessage.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "net/object/MetaClassT.h"

namespace nolva::client::ingame::network
{

void RegisterIngameClasses()
{
    match::RegisterMatchClasses();
    replica::RegisterReplicaClasses();
    static_cast<void>(net::object::MetaClassT<rpc::message::RpcMessage>::GetInstance());
}

} // namespace nolva::client::ingame::network
