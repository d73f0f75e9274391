/*
 * Describes the get request, whose display name keeps the trailing underscore of the C++ class
 * while the wire name drops it.
 */
#include "client/core/message/GetMessage_.h"

namespace nolva::client::core::message
{

void GetMessage_::Describe(net::object::ClassDescription<GetMessage_>& description)
{
    description.DisplayName("GetMessage_")
        .Base<ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.core.message.GetMessage")
        .Property("m_primaryKey", &GetMessage_::m_primaryKey);
}

} // namespace nolva::client::core::message
