/*
 * Describes the plain failure to the object system under its wire name, with two bases, the object
 * root and the failure interface, and the request id and error code as properties.
 */
#include "client/core/message/DefaultFailureMessage.h"

namespace nolva::client::core::message
{

void DefaultFailureMessage::Describe(net::object::ClassDescription<DefaultFailureMessage>& description)
{
    description.DisplayName("DefaultFailureMessage")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.message.DefaultFailureMessage")
        .Base<FailureMessage>()
        .Property("m_requestId", &DefaultFailureMessage::m_requestId)
        .Property("m_errorCode", &DefaultFailureMessage::m_errorCode);
}

} // namespace nolva::client::core::message
