/*
 * Describes the count answer under its wire name, adding the number of matching records to the
 * generic response it extends.
 */
#include "client/core/message/GetCountResponse.h"

namespace nolva::client::core::message
{

void GetCountResponse::Describe(net::object::ClassDescription<GetCountResponse>& description)
{
    description.DisplayName("GetCountResponse")
        .Base<ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.core.message.GetCountResponse")
        .Property("m_count", &GetCountResponse::m_count);
}

} // namespace nolva::client::core::message
