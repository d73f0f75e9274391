/*
 * Describes the generic failure as both a parameter message and a failure, adding the request id
 * and error code that the concrete failed answers take over from it.
 */
#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::core::message
{

void ParameterFailureMessage::Describe(net::object::ClassDescription<ParameterFailureMessage>& description)
{
    description.DisplayName("ParameterFailureMessage")
        .Base<ParameterMessage>()
        .WireName("kestrune.nolva.server.core.message.ParameterFailureMessage")
        .Base<FailureMessage>()
        .Property("m_requestId", &ParameterFailureMessage::m_requestId)
        .Property("m_errorCode", &ParameterFailureMessage::m_errorCode);
}

} // namespace nolva::client::core::message
