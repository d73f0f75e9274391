/*
 * Describes the plain response under its wire name, as both an object and a response; the listed
 * property is the id of the answered request.
 */
#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::core::message
{

void DefaultResponseMessage::Describe(net::object::ClassDescription<DefaultResponseMessage>& description)
{
    description.DisplayName("DefaultResponseMessage")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.message.DefaultResponseMessage")
        .Base<ResponseMessage>()
        .Property("m_requestId", &DefaultResponseMessage::m_requestId);
}

} // namespace nolva::client::core::message
