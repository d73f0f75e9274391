/*
 * Describes the request base with two metaclass bases; the request id is registered here because
 * the field lives in this class, while RequestMessage has only accessors.
 */
#include "client/core/message/ParameterRequestMessage.h"

namespace nolva::client::core::message
{

void ParameterRequestMessage::Describe(net::object::ClassDescription<ParameterRequestMessage>& description)
{
    description.DisplayName("ParameterRequestMessage")
        .Base<ParameterMessage>()
        .WireName("kestrune.nolva.server.core.message.ParameterRequestMessage")
        .Base<RequestMessage>()
        .Property("m_requestId", &ParameterRequestMessage::m_requestId);
}

} // namespace nolva::client::core::message
