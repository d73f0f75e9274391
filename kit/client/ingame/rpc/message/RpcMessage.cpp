/*
 * Registers the call message with the object system under its wire name, so that the instance id,
 * procedure hash and arguments travel as named properties inside a relay.
 */
#include "client/ingame/rpc/message/RpcMessage.h"

namespace nolva::client::ingame::rpc::message
{

void RpcMessage::Describe(net::object::ClassDescription<RpcMessage>& description)
{
    description.DisplayName("RpcMessage")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.client.ingame.rpc.message.RpcMessage")
        .Property("m_arguments", &RpcMessage::m_arguments)
        .Property("m_instanceId", &RpcMessage::m_instanceId)
        .Property("m_procedureHash", &RpcMessage::m_procedureHash);
}

} // namespace nolva::client::ingame::rpc::message
