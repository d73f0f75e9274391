/*
 * Describes the get answer, adding the fetched record, held as a pointer to the common object
 * base, to the generic response.
 */
#include "client/core/message/GetResponse.h"

namespace nolva::client::core::message
{

void GetResponse::Describe(net::object::ClassDescription<GetResponse>& description)
{
    description.DisplayName("GetResponse")
        .Base<ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.core.message.GetResponse")
        .Property("m_model", &GetResponse::m_model);
}

} // namespace nolva::client::core::message
