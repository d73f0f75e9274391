/*
 * Describes the response base with two metaclass bases; the request id is registered here because
 * ResponseMessage declares accessors but no field to register.
 */
#include "client/core/message/ParameterResponseMessage.h"

namespace nolva::client::core::message
{

void ParameterResponseMessage::Describe(net::object::ClassDescription<ParameterResponseMessage>& description)
{
    description.DisplayName("ParameterResponseMessage")
        .Base<ParameterMessage>()
        .WireName("kestrune.nolva.server.core.message.ParameterResponseMessage")
        .Base<ResponseMessage>()
        .Property("m_requestId", &ParameterResponseMessage::m_requestId);
}

} // namespace nolva::client::core::message
