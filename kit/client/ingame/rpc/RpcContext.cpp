/*
 * Describes the context class to the object system, as an Object with a wire name and two
 * properties: sender UID and member.
 */
#include "client/ingame/rpc/RpcContext.h"

namespace nolva::client::ingame::rpc
{

void RpcContext::Describe(net::object::ClassDescription<RpcContext>& description)
{
    description.DisplayName("RpcContext")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.client.ingame.rpc.RpcContext")
        .Property("m_senderUid", &RpcContext::m_senderUid)
        .Property("m_sender", &RpcContext::m_sender);
}

} // namespace nolva::client::ingame::rpc
