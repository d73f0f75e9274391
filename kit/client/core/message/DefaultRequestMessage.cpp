/*
 * Describes the plain request under its wire name, as both an object and a request, with the
 * request id as the one property listed here.
 */
#include "client/core/message/DefaultRequestMessage.h"

namespace nolva::client::core::message
{

void DefaultRequestMessage::Describe(net::object::ClassDescription<DefaultRequestMessage>& description)
{
    description.DisplayName("DefaultRequestMessage")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.message.DefaultRequestMessage")
        .Base<RequestMessage>()
        .Property("m_requestId", &DefaultRequestMessage::m_requestId);
}

} // namespace nolva::client::core::message
